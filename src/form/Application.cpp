#include "Application.h"

#include "Errors.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

// Watches the application's events for the first expose of a window and runs its action once
// the window has been painted (the paint follows the expose in the same turn of the event loop).
class TFirstShowWatcher : public QObject
{
public:
    explicit TFirstShowWatcher(std::function<void()> action)
        : QObject(qApp)
        , Action(std::move(action))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && watched->isWindowType()) {
            qApp->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                Application().Dispatch(Action);
                deleteLater();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const std::function<void()> Action;
};

}

void TApplication::Dispatch(const std::function<void()>& handler) const
{
    try {
        handler();
    } catch (const std::bad_alloc&) {
        // The commands that can run out of memory say what they were doing; this is the rest.
        ShowException(Exception("Not enough memory to finish the command"));
    } catch (const std::exception& error) {
        ShowException(error);
    }
}

QString TApplication::ErrorBoxText(const QString& message)
{
    if (!message.isEmpty() && message.back() > QChar('.'))
        return message + '.';
    return message;
}

void TApplication::ShowException(const std::exception& error) const
{
    QMessageBox box(QMessageBox::Critical, Title, ErrorBoxText(QString::fromUtf8(error.what())),
        QMessageBox::Ok, MainForm);
    box.exec();
}

TApplication& Application()
{
    static TApplication application;
    return application;
}

void AfterFirstShow(std::function<void()> action)
{
    new TFirstShowWatcher(std::move(action));
}

void ReportFirstShowWhenAsked()
{
    if (std::getenv("STRUMLET_SHOWN_HOOK"))
        AfterFirstShow([] {
            std::fputs("shown\n", stdout);
            std::fflush(stdout);
        });
}
