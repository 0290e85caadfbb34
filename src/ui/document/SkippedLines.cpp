/*
 * Marks the skipped blocks in the tab box with extra selections and keeps a text cursor for each,
 * so the marks follow edits. A filter on the box's viewport shows a block's reason as a tool tip,
 * and one on the note label jumps to the first block. Calling Show again replaces every mark.
 */
#include "SkippedLines.h"

#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QToolTip>

namespace {

// A pale orange: lines that were not read.
const QColor SkippedColor(255, 228, 196);

}

TSkippedLines::TSkippedLines(QPlainTextEdit& box, QLabel& note)
    : QObject(&box)
    , Box(box)
    , Viewport(box.viewport())
    , Note(note)
{
    Viewport->installEventFilter(this);
    Note.installEventFilter(this);
}

void TSkippedLines::Show(const std::vector<TSkippedBlock>& blocks)
{
    Marked.clear();
    QList<QTextEdit::ExtraSelection> selections;
    QTextDocument* text = Box.document();
    for (const TSkippedBlock& block : blocks) {
        const QTextBlock first = text->findBlockByNumber(static_cast<int>(block.Line - 1));
        const QTextBlock last
            = text->findBlockByNumber(static_cast<int>(block.Line + block.Lines - 2));
        // A block starting past the end of the text is left out; one whose end lies past it is
        // marked on its first line only.
        if (!first.isValid())
            continue;
        QTextCursor lines(first);
        // Stops before the last line's separator, which the block's length counts.
        lines.setPosition((last.isValid() ? last : first).position()
                + (last.isValid() ? last : first).length() - 1,
            QTextCursor::KeepAnchor);
        QTextEdit::ExtraSelection selection;
        selection.cursor = lines;
        selection.format.setBackground(SkippedColor);
        // Paints the whole width of each line, not only its text.
        selection.format.setProperty(QTextFormat::FullWidthSelection, true);
        selections.append(selection);
        Marked.push_back({ lines, QString::fromStdString(block.Reason) });
    }
    Box.setExtraSelections(selections);
    Note.setCursor(Marked.empty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    Note.setToolTip(Marked.empty() ? QString() : "Click to see the lines that were not read");
}

bool TSkippedLines::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Viewport && event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int at = Box.cursorForPosition(help->pos()).position();
        for (const TMarked& marked : Marked)
            if (at >= marked.Lines.selectionStart() && at <= marked.Lines.selectionEnd()) {
                QToolTip::showText(help->globalPos(), marked.Reason, Viewport);
                return true;
            }
        // The event is consumed even off the marks, so the box shows no tool tip of its own there.
        QToolTip::hideText();
        return true;
    }
    if (watched == &Note && event->type() == QEvent::MouseButtonPress && !Marked.empty()) {
        QTextCursor first(Box.document());
        first.setPosition(Marked.front().Lines.selectionStart());
        Box.setTextCursor(first);
        Box.centerCursor();
        Box.setFocus();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
