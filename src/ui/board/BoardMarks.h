#pragma once

#include "Forms.h"
#include "Song.h"

#include <QRect>
#include <QString>

#include <cstdint>
#include <string>

class QPainter;

// The song's bar lines with their numbers, and the technique marks of the notes, painted on the
// board around the fret labels. A repaint touches only the labels and bars near its area. The
// marks follow the labels' captions, so a dragged or edited label carries its marks at once.
class TBoardMarks
{
public:
    // Paints song's bar lines and marks through the form's hooks until it goes, at the scroll
    // bar's position and the zoom (percent) zoom refers to.
    TBoardMarks(TForm& form, const TSong& song, const TScrollBar& scrollBar, const int& zoom);
    ~TBoardMarks();
    TBoardMarks(const TBoardMarks&) = delete;
    TBoardMarks& operator=(const TBoardMarks&) = delete;

    // Bar lines across the string band and bar numbers above it, under the labels.
    void PaintBars(QPainter& painter, const QRect& area) const;
    // The marks of the labels near area, over the labels.
    void PaintMarks(QPainter& painter, const QRect& area) const;

    // What a label's repaint covers: from the board's top edge (the palm-mute row) to just under
    // the label, and the reach of its marks and its neighbours' on either side.
    static QRect LabelArea(const QRect& bounds);
    // What a fret label shows for its caption: the number as its marks write it ("x", "(5)",
    // "<12>"), the other marks being drawn beside it; a caption without marks as it is.
    static QString LabelFace(const QString& caption);

private:
    TForm& Form;
    const TSong& Song;
    // Where the labels lie, playing or not: LastScrollPos waits while playback scrolls.
    const TScrollBar& ScrollBar;
    const int& Zoom;
};

// How far a bend of semitones goes, as guitarists write it: "1/2", "full", "1 1/2", "2".
std::string BendSize(unsigned semitones);
