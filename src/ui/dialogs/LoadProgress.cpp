#include "LoadProgress.h"

#include "Application.h"

#include <QApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

#include <exception>
#include <thread>

namespace {

// The wait cursor over the program while it lives.
class TWaitCursor
{
public:
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

}

void ReadTabWithProgress(QWidget* parent, std::string_view text, bool smart, bool repeats,
    bool rhythm, const std::function<void(TLoadedTab&)>& place)
{
    if (text.size() < ReadAsideSize) {
        TLoadedTab loaded = LoadTablature(text, smart, repeats, rhythm);
        place(loaded);
        return;
    }

    const TWaitCursor waiting;
    // Minimum and maximum 0: a busy bar, as the reading cannot tell how far it has come.
    QProgressDialog dialog("Reading the tab...", QString(), 0, 0, parent);
    dialog.setWindowTitle(Application().Title);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setCancelButton(nullptr);
    // A busy bar never reaches the value that would start the dialog's own clock.
    QTimer::singleShot(ReadProgressDelay, &dialog, &QWidget::show);

    TLoadedTab loaded;
    std::exception_ptr failure;
    QEventLoop loop;
    std::thread worker([&] {
        try {
            loaded = LoadTablature(text, smart, repeats, rhythm);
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
    if (dialog.isVisible()) {
        dialog.setLabelText("Laying out the board...");
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    place(loaded);
}
