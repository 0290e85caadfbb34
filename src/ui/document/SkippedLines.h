#pragma once

#include "SmartTabReader.h"

#include <QObject>
#include <QTextCursor>

#include <vector>

class QPlainTextEdit;
class QLabel;
class QWidget;

// The blocks of lines a smart reading left out, shown in the tab box: a background colour on
// their lines with the reason as a tool tip, and a click on the reading's note moves the box to
// the first of them. The text itself is never changed; the marks move with edits of the text.
class TSkippedLines : public QObject
{
public:
    TSkippedLines(QPlainTextEdit& box, QLabel& note);

    // Marks the blocks (lines counted from 1); none clears the marks.
    void Show(const std::vector<TSkippedBlock>& blocks);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TMarked
    {
        QTextCursor Lines; // from the start of the block's first line to the end of its last
        QString Reason;
    };

    QPlainTextEdit& Box;
    // Held apart from the box: events reach the viewport while the box is being destroyed.
    QWidget* const Viewport;
    QLabel& Note;
    std::vector<TMarked> Marked;
};
