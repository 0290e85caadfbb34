// Build tool: writes the window's guitar icon as a PNG file for the desktop's menus.
#include "GuitarIcon.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: WriteIcon FILE.png\n");
        return 2;
    }
    return DrawGuitarIcon().save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
