/*
 * Runs ExportSong on a worker thread over a copy of the song while a local event loop keeps the
 * window answering. The worker writes its progress and reads the cancel flag through atomics. A
 * timer carries the progress to the dialog, and the worker's queued quit ends the loop. After that
 * the thread is joined and any exception it caught is thrown again.
 */
#include "ExportProgress.h"

#include "Application.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

#include <atomic>
#include <exception>
#include <thread>

namespace {

// Steps of the progress bar.
constexpr int Steps = 1000;
// How often the dialog looks at the export's progress, well within what feels instant.
constexpr int PollMilliseconds = 40;

}

TExportResult ExportWithProgress(
    QWidget* parent, const TSong& song, const std::string& path, TExportKind kind, int speedPercent)
{
    const TSong copy = song;

    QProgressDialog dialog(
        "Exporting " + QString::fromStdString(path) + "...", "Cancel", 0, Steps, parent);
    dialog.setWindowTitle(Application().Title);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setMinimumDuration(ExportProgressDelay);
    // Without these two settings, reaching Steps would reset or close the dialog before the worker
    // ends.
    dialog.setAutoReset(false);
    dialog.setAutoClose(false);
    dialog.setValue(0);

    std::atomic<int> done { 0 };
    std::atomic<bool> cancelled { false };
    TExportResult result = TExportResult::Cancelled;
    std::exception_ptr failure;
    QEventLoop loop;
    QObject::connect(&dialog, &QProgressDialog::canceled, [&] {
        cancelled = true;
        dialog.setLabelText("Cancelling...");
    });
    QTimer poll;
    poll.setInterval(PollMilliseconds);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!cancelled)
            dialog.setValue(done);
    });
    poll.start();

    std::thread worker([&] {
        try {
            result = ExportSong(copy, path, kind, speedPercent, [&](double fraction) {
                // A fraction of 0.5 gives 500 of the 1000 steps. Returning false asks the export
                // to stop.
                done = static_cast<int>(fraction * Steps);
                return !cancelled;
            });
        } catch (...) {
            failure = std::current_exception();
        }
        // Queued, so the quit runs on the window's thread, even if the worker ends before exec
        // starts.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    poll.stop();
    dialog.hide();
    if (failure)
        std::rethrow_exception(failure);
    return result;
}
