// The yardstick for the program's start-up: a bare Qt Widgets main window with a menu bar, a
// text box and a button. With STRUMLET_SHOWN_HOOK set it says "shown" on standard output once
// the window has first been exposed and painted, as the program does.

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>

namespace {

// Says "shown" after the first expose of a window (its paint follows in the same turn).
class TShownReporter : public QObject
{
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && watched->isWindowType()) {
            qApp->removeEventFilter(this);
            QTimer::singleShot(0, [] {
                std::fputs("shown\n", stdout);
                std::fflush(stdout);
            });
        }
        return QObject::eventFilter(watched, event);
    }
};

}

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle("Bare window");
    window.menuBar()->addMenu("&File")->addAction("E&xit", &app, &QApplication::quit);
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->addWidget(new QPlainTextEdit);
    layout->addWidget(new QPushButton("Play"));
    window.setCentralWidget(central);
    window.resize(811, 520);
    TShownReporter reporter;
    if (std::getenv("STRUMLET_SHOWN_HOOK"))
        app.installEventFilter(&reporter);
    window.show();
    return app.exec();
}
