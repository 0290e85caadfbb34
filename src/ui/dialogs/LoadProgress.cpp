#include "LoadProgress.h"

#include "Application.h"

#include <QApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

#include <exception>
#include <thread>

TWorkAside::TWorkAside(QWidget* parent, const QString& label)
    // Minimum and maximum 0: a busy bar, as the work cannot tell how far it has come.
    : Dialog(label, QString(), 0, 0, parent)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Dialog.setWindowTitle(Application().Title);
    Dialog.setWindowModality(Qt::ApplicationModal);
    Dialog.setCancelButton(nullptr);
    // A busy bar never reaches the value that would start the dialog's own clock.
    QTimer::singleShot(ReadProgressDelay, &Dialog, &QWidget::show);
}

TWorkAside::~TWorkAside()
{
    QApplication::restoreOverrideCursor();
}

void TWorkAside::Run(const std::function<void()>& work)
{
    std::exception_ptr failure;
    QEventLoop loop;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // Input waits: a click meanwhile must not start another command on the half-replaced song.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}

void TWorkAside::Say(const QString& label)
{
    Dialog.setLabelText(label);
    if (Dialog.isVisible())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ReadTabWithProgress(QWidget* parent, std::string_view text, bool smart, bool repeats,
    bool rhythm, const std::function<void(TLoadedTab&)>& place)
{
    if (text.size() < ReadAsideSize) {
        TLoadedTab loaded = LoadTablature(text, smart, repeats, rhythm);
        place(loaded);
        return;
    }

    TWorkAside aside(parent, "Reading the tab...");
    TLoadedTab loaded;
    aside.Run([&] { loaded = LoadTablature(text, smart, repeats, rhythm); });
    aside.Say("Laying out the board...");
    place(loaded);
}
