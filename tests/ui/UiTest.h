#pragma once

#include "Forms.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <vector>

// What a message box showed.
struct TShownBox
{
    QString Caption;
    QString Text;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
};

// Answers every message box that opens while it lives, pressing its default button (OK), and
// keeps what each one showed.
class TBoxWatcher
{
public:
    TBoxWatcher()
    {
        Poll.setInterval(5);
        QObject::connect(&Poll, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            Boxes.push_back({ box->windowTitle(), box->text(), box->icon() });
            if (Answer)
                Answer(*box);
            else
                box->defaultButton() ? box->defaultButton()->click() : box->accept();
        });
        Poll.start();
    }

    std::vector<TShownBox> Boxes;
    // How to answer a box; pressing its default button when unset.
    std::function<void(QMessageBox&)> Answer;

private:
    QTimer Poll;
};

// Test entry point: headless unless a display platform was asked for.
#define STRUMLET_TEST_MAIN(TestClass)                                                              \
    int main(int argc, char* argv[])                                                               \
    {                                                                                              \
        setenv("QT_QPA_PLATFORM", "offscreen", 0);                                                 \
        QApplication app(argc, argv);                                                              \
        Application().Title = "Strumlet 1.0";                                                      \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
