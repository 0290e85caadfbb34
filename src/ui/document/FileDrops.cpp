/*
 * Lets a local file dropped anywhere on the window open through a callback. An event filter on the
 * window and on the text box's viewport takes drags that carry a local file, and passes every
 * other drag, such as plain text, on untouched.
 */
#include "FileDrops.h"

#include "Application.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <utility>

namespace {

// The first local file a drag carries, or empty.
QString DraggedFile(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return {};
    // Goes through the URLs in order and skips non-local ones, so a drag of web links alone gives
    // empty.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            return url.toLocalFile();
    return {};
}

}

TFileDrops::TFileDrops(
    QWidget& window, QWidget& textViewport, std::function<void(const QString&)> open)
    : QObject(&window)
    , Open(std::move(open))
{
    window.setAcceptDrops(true);
    window.installEventFilter(this);
    textViewport.installEventFilter(this);
}

bool TFileDrops::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QObject::eventFilter(watched, event);
    auto* drag = static_cast<QDropEvent*>(event);
    const QString file = DraggedFile(drag->mimeData());
    if (file.isEmpty())
        return QObject::eventFilter(watched, event);
    // Enter and move are accepted too, and returning true keeps the text box from handling a file
    // drag as pasted text.
    drag->acceptProposedAction();
    // Only the drop opens the file, through the application's dispatch.
    if (type == QEvent::Drop)
        Application().Dispatch([this, &file] { Open(file); });
    return true;
}
