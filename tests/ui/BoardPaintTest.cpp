/*
 * Checks how the board paints bar lines, bar numbers and technique marks, and which regions it
 * repaints. Each test lays out a song on the window's board, grabs the painted surface as an
 * image, changes bars, scroll, zoom or marks, grabs again and compares pixels: Dark reads one
 * pixel against a gray threshold, and Difference bounds every changed pixel. TPaintWatch is
 * installed as an event filter on the surface and collects the regions of the paint events it
 * sees, to check that a scroll repaints enough. LayMarked clears the board before each layout, so
 * a test can lay out several songs in turn.
 */
#include "BoardMarks.h"
#include "Main.h"
#include "UiTest.h"

#include <QImage>
#include <QPaintEvent>

#include <tuple>

// Lets TNoteMarks be a QTest data column, which the addColumn<TNoteMarks> and QFETCH calls of
// marksDrawInTheirPlace need.
Q_DECLARE_METATYPE(TNoteMarks)

namespace {

using TMarkedEntry = std::tuple<int32_t, uint16_t, uint16_t, TNoteMarks>;

// A mark set holding the one technique: a default-constructed TNoteMarks with just that technique
// added.
TNoteMarks Marks(ETechnique technique)
{
    return TNoteMarks().With(technique);
}

// Whether a pixel is as dark as a bar line (the board and the string bars are light).
bool Dark(const QImage& image, int x, int y)
{
    // qGray runs 0 to 255, so anything under 100 counts as a line pixel; the light board and
    // string bars stay above it.
    return qGray(image.pixel(x, y)) < 100;
}

// The smallest rectangle holding every pixel in which two images of one size differ.
QRect Difference(const QImage& a, const QImage& b)
{
    // Starts as a null rectangle and grows by each differing pixel, so identical images give a
    // null rectangle. Only a's size is walked, so b must be at least as large.
    QRect differs;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                differs |= QRect(x, y, 1, 1);
    return differs;
}

// Gathers what a widget repaints.
class TPaintWatch : public QObject
{
public:
    // The union of every paint region seen; a caller clears it by assigning an empty QRegion
    // between phases.
    QRegion Painted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            Painted += static_cast<QPaintEvent*>(event)->region();
        // Passes the event on through the base filter, so the watched widget still paints.
        return QObject::eventFilter(watched, event);
    }
};

}

// Runs with TWindowTest's main window in Form; every slot works on that window's board.
class BoardPaintTest : public TWindowTest
{
    Q_OBJECT

    // The window's surface as it paints now.
    QImage Painted() const { return Form->Surface()->grab().toImage(); }

    // Lays out a song of (position, string, fret, marks) entries.
    void LayMarked(std::initializer_list<TMarkedEntry> entries)
    {
        // Clearing first drops any labels and bars of an earlier layout in the same test.
        Form->ClearBoard();
        Form->ArrangeSong([&](TSong& song) {
            for (const auto& [position, stringNo, fret, marks] : entries)
                song.AddFret(position, stringNo, fret, false, marks);
        });
        // The labels are built from the arranged song here, so the song must be complete before
        // this call.
        Form->ShowFrets();
        // A scroll range of 2000 lets tests scroll and place marks past the visible board.
        Form->SetScrollMax(2000);
    }

private slots:
    void barLinesStandAtTheirPositionsAndScroll()
    {
        LaySong(*Form, { { 40, 1, 3 }, { 300, 2, 5 } }, 2000);
        // Grabbed before any bar is set, so each dark pixel below must come from the bar line.
        const QImage plain = Painted();
        SetBars(*Form, { 0, 128, 256 });
        const QImage barred = Painted();
        // At 100 % with no scroll a position's x equals its position, so bar 128 stands at x 128.
        const int x = 128;
        // Across the string band, on a string bar and between two, one pixel wide.
        for (int y :
            { StringBandTop, StringBarTop(4) + 4, StringBarTop(4) - 6, StringBandBottom }) {
            // Top and bottom of the band, on a string bar and between bars: light before, dark
            // after, with both neighbours light, so the line is one pixel wide.
            QVERIFY(!Dark(plain, x, y));
            QVERIFY(Dark(barred, x, y));
            QVERIFY(!Dark(barred, x - 1, y));
            QVERIFY(!Dark(barred, x + 1, y));
        }
        // The line stops at the band's edges.
        QVERIFY(!Dark(barred, x, StringBandTop - 1));
        QVERIFY(!Dark(barred, x, StringBandBottom + 1));
        // Each bar's number stands right of its line, above the strings; the song's first line,
        // under the board's left margin, keeps its number in sight.
        for (int left : { x + 1, BoardLeft + 1 }) {
            // A 12-pixel-wide box from BarNumberTop, one pixel taller than the marks' type. Bar 0
            // lies under the left margin, so its number is looked for at BoardLeft + 1.
            const QRect number(left, BarNumberTop, 12, MarkTypeSize + 1);
            QVERIFY(plain.copy(number) != barred.copy(number));
        }

        Form->ScrollBar->setValue(16);
        const QImage scrolled = Painted();
        // Scrolled by 16, bar 128 moves to x 112 and x 128 is clear again.
        QVERIFY(Dark(scrolled, x - 16, StringBarTop(4) - 6));
        QVERIFY(!Dark(scrolled, x, StringBarTop(4) - 6));

        // Zoomed in, the lines stand at their zoomed positions: at 200 %, bar 128 at x 256.
        Form->ScrollBar->setValue(0);
        // Three zoom steps take the board from 100 % to 200 %, as the QCOMPARE below checks.
        for (int i = 0; i < 3; ++i)
            Form->mnuZoomIn->trigger();
        QCOMPARE(Form->Zoom(), 200);
        const QImage zoomed = Painted();
        QVERIFY(Dark(zoomed, 2 * x, StringBarTop(4) - 6));
        QVERIFY(!Dark(zoomed, x, StringBarTop(4) - 6));
        // Bar 256 doubles to x 512.
        QVERIFY(Dark(zoomed, 2 * 256, StringBarTop(4) - 6));
    }

    void aBoardWithoutBarsOrMarksPaintsAsWithoutThem()
    {
        LaySong(*Form, { { 0, 1, 0 }, { 40, 3, 12 }, { 48, 4, 7 }, { 300, 6, 3 }, { 700, 2, 10 } },
            2000);
        // A scroll of 24 makes the comparison cover a shifted board, not only the origin.
        Form->ScrollBar->setValue(24);
        const QImage drawn = Painted();
        // With the painting hooks and the label painter removed, a board without bars or marks
        // must paint exactly as with them.
        Form->OnPaintUnderLabels = nullptr;
        Form->OnPaintOverLabels = nullptr;
        Form->LabelPaintArea = nullptr;
        Form->LabelFace = nullptr;
        QCOMPARE(Painted(), drawn);
    }

    void aMutedEntryReadsXAndKeepsItsMarkThroughTheFretBox()
    {
        ActivateWindow();
        // Fret 0 marked muted, which the label shows as "x" rather than as 0.
        LayMarked({ { 56, 3, 0, Marks(ETechnique::Muted) } });
        TLabel* label = LabelAt(56, LabelTop(3));
        QVERIFY(label);
        QCOMPARE(label->Caption(), QString("x"));
        // A right-click loads the label's fret into edtFret; Return then commits it, which must
        // keep "x" and the muted mark.
        RightClick(label);
        QCOMPARE(Form->edtFret->text(), QString("x"));
        QTest::keyClick(Form->edtFret, Qt::Key_Return);
        QCOMPARE(label->Caption(), QString("x"));
        // FindFret gives the entry's index on string 3, which GetMarks reads the marks by.
        const TNoteMarks kept = Form->Song().GetMarks(3, Form->Song().FindFret(3, 56));
        QVERIFY(kept.Has(ETechnique::Muted));
    }

    void aMarkedLabelShowsItsNumberWithTheMarksBeside()
    {
        // The label's own rectangle; the marks must draw outside it.
        const QRect bounds(56, LabelTop(3), LabelWidth, LabelHeight);
        LayMarked({ { 56, 3, 7, TNoteMarks().WithBend(2).With(ETechnique::PalmMute) } });
        const QImage marked = Painted();
        // The caption joins fret 7, the bend's target 9 (7 plus the bend of 2) and PM for the palm
        // mute.
        QCOMPARE(LabelAt(56, LabelTop(3))->Caption(), QString("7b9PM"));
        LayMarked({ { 56, 3, 7, {} } });
        // Inside the label's rectangle the marked and plain labels paint alike, so only the number
        // is drawn there.
        QCOMPARE(marked.copy(bounds), Painted().copy(bounds));
    }

    void marksDrawInTheirPlace_data()
    {
        QTest::addColumn<TNoteMarks>("marks");
        // Where the mark shows, from the marked label's top left.
        QTest::addColumn<QRect>("place");
        // Marks above the label start 13 pixels over its top.
        const int above = -13;
        QTest::newRow("hammer-on") << Marks(ETechnique::HammerOn) << QRect(-1, above, 16, 13);
        QTest::newRow("pull-off") << Marks(ETechnique::PullOff) << QRect(-1, above, 16, 13);
        QTest::newRow("bend") << TNoteMarks().WithBend(3) << QRect(15, above, 40, 13);
        QTest::newRow("release") << Marks(ETechnique::Release) << QRect(10, above, 16, 13);
        QTest::newRow("slide") << Marks(ETechnique::Slide) << QRect(17, 1, 12, 11);
        QTest::newRow("vibrato") << Marks(ETechnique::Vibrato) << QRect(17, 1, 12, 11);
        QTest::newRow("tapped") << Marks(ETechnique::Tapped) << QRect(5, above, 12, 13);
        QTest::newRow("let ring") << Marks(ETechnique::LetRing) << QRect(15, 12, 16, 6);
        // PalmMuteTop is a board coordinate; subtracting LabelTop(3) makes it relative to the
        // label like the other rows.
        QTest::newRow("palm mute")
            << Marks(ETechnique::PalmMute) << QRect(8, PalmMuteTop - LabelTop(3), 24, 9);
        QTest::newRow("ghost") << Marks(ETechnique::Ghost) << QRect(0, 0, 30, 13);
        QTest::newRow("harmonic") << Marks(ETechnique::Harmonic) << QRect(0, 0, 30, 13);
        QTest::newRow("muted") << Marks(ETechnique::Muted) << QRect(0, 0, 30, 13);
    }

    void marksDrawInTheirPlace()
    {
        QFETCH(TNoteMarks, marks);
        QFETCH(QRect, place);
        // The marked note on string 3 between two others whose labels leave its own in sight, a
        // scroll away from the song's start.
        const int left = 96;
        // Neighbours at 74 and 138 keep the middle label's surroundings the same with and without
        // marks.
        auto lay = [&](TNoteMarks middle) {
            LayMarked({ { 74, 3, 5, {} }, { 106, 3, 7, middle }, { 138, 3, 9, {} } });
            // Scrolled by 10, the middle note at 106 stands at x 96, the left used below.
            Form->ScrollBar->setValue(10);
        };
        lay({});
        const QImage plain = Painted();
        lay(marks);
        const QRect differs = Difference(plain, Painted());
        // Some of the change must fall in the mark's expected place.
        QVERIFY(differs.intersects(place.translated(left, LabelTop(3))));
        // Nothing lies outside what a repaint of the label covers.
        const QRect bounds(left, LabelTop(3), LabelWidth, LabelHeight);
        // All of the change must fit in LabelArea, so repainting that area redraws the whole mark.
        QVERIFY(TBoardMarks::LabelArea(bounds).contains(differs));
    }

    void aRepaintOfAnyStripMatchesTheWholeBoard()
    {
        LayMarked({ { 40, 2, 5, {} }, { 80, 2, 7, Marks(ETechnique::HammerOn) },
            { 120, 4, 7, Marks(ETechnique::Slide) }, { 136, 4, 5, {} },
            { 160, 3, 5, Marks(ETechnique::PalmMute) }, { 184, 5, 3, Marks(ETechnique::PalmMute) },
            { 208, 6, 3, Marks(ETechnique::PalmMute) }, { 260, 1, 7, TNoteMarks().WithBend(2) },
            { 300, 6, 0, Marks(ETechnique::LetRing).With(ETechnique::Vibrato) } });
        SetBars(*Form, { 0, 64, 256 });
        Form->ScrollBar->setValue(5);
        const QImage whole = Painted();
        // Each 7-pixel strip is rendered on its own; a mark or bar crossing a strip edge must
        // still match the whole-board grab.
        for (int left = BoardLeft + 1; left < 400; left += 7) {
            const QRect strip(left, BoardTop, 7, BoardHeight);
            QImage part(strip.size(), whole.format());
            // Magenta shows any pixel the partial render leaves unpainted.
            part.fill(Qt::magenta);
            Form->Surface()->render(&part, QPoint(), QRegion(strip));
            QCOMPARE(part, whole.copy(strip));
        }
    }

    void aScrollRepaintsBarNumbersAndMarksAboveTheLabels()
    {
        LayMarked({ { 200, 4, 5, Marks(ETechnique::PalmMute) } });
        SetBars(*Form, { 0, 128, 256 });
        // Flushes the paints of the layout before the watch starts, so only the scroll's repaints
        // are collected.
        RunPendingEvents();
        TPaintWatch watch;
        Form->Surface()->installEventFilter(&watch);
        Form->ScrollBar->setValue(16);
        RunPendingEvents();
        Form->Surface()->removeEventFilter(&watch);
        const QRect rows(BoardLeft + 1, BarNumberTop, BoardWidth - 2, StringBandTop - BarNumberTop);
        // After scrolling, the repainted region must cover the whole band from the bar-number row
        // down to the strings, inside the board's edges.
        QVERIFY((QRegion(rows) - watch.Painted).isEmpty());
    }

    // The cursor and the loop's marks lie over the bar lines and their numbers, as they lie
    // where there are none.
    void theCursorAndLoopMarksLieOverBarLines()
    {
        LaySong(*Form, { { 40, 1, 3 } }, 2000);
        // The cursor sits on bar 128 and loop B near bar 256, so each shape overlaps a bar line or
        // its number.
        Form->Line->SetLeft(128);
        Form->shpLoopA->SetLeft(130);
        Form->shpLoopB->SetLeft(259);
        const QImage plain = Painted();
        SetBars(*Form, { 0, 128, 256, 384 });
        const QImage barred = Painted();
        // Bar 256 really is drawn, so the loop B comparison below tests the stacking order.
        QVERIFY(Dark(barred, 256, StringBarTop(4) - 6));
        for (const TShape* shape : { Form->Line, Form->shpLoopA, Form->shpLoopB }) {
            const QRect bounds = shape->BoundsRect();
            QCOMPARE(barred.copy(bounds), plain.copy(bounds));
        }
    }

    // Scrolling, by hand or by playback, moves the bar lines however few labels there are.
    void barLinesMoveWithTheBoardWithoutLabels()
    {
        // From the number row down to and including the band's bottom row.
        const QRect bars(
            BoardLeft + 1, BarNumberTop, BoardWidth - 2, StringBandBottom - BarNumberTop + 1);
        // Once with an empty song and once with a single label, so the repaint cannot depend on
        // labels.
        for (bool oneLabel : { false, true }) {
            if (oneLabel)
                LaySong(*Form, { { 40, 1, 3 } }, 2000);
            else
                LaySong(*Form, {}, 2000);
            SetBars(*Form, { 0, 128, 256, 384 });
            RunPendingEvents();
            TPaintWatch watch;
            Form->Surface()->installEventFilter(&watch);
            Form->ScrollBar->setValue(16);
            RunPendingEvents();
            QVERIFY((QRegion(bars) - watch.Painted).isEmpty());

            // Cleared so the playback phase is checked on its own repaints.
            watch.Painted = QRegion();
            QTest::mouseClick(Form->btnPlay, Qt::LeftButton);
            // Playing past CursorScrollX by 10 scrolls the board 10 more, 26 in all with the
            // earlier 16.
            Tick(CursorScrollX + 10);
            RunPendingEvents();
            Form->Surface()->removeEventFilter(&watch);
            QVERIFY((QRegion(bars) - watch.Painted).isEmpty());
            // The lines stand where the labels would: 26 pixels scrolled.
            const QImage playing = Painted();
            // Bar 384 then stands at x 358, and x 368, where it stood after the hand scroll alone,
            // is clear.
            QVERIFY(Dark(playing, 384 - 26, StringBarTop(4) - 6));
            QVERIFY(!Dark(playing, 384 - 16, StringBarTop(4) - 6));
            QTest::mouseClick(Form->btnReset, Qt::LeftButton);
        }
    }

    void bendSizes()
    {
        // A bend of n is counted in halves: 1 is "1/2", 2 is "full", 3 is "1 1/2" and 4 is "2".
        QCOMPARE(BendSize(1), std::string("1/2"));
        QCOMPARE(BendSize(2), std::string("full"));
        QCOMPARE(BendSize(3), std::string("1 1/2"));
        QCOMPARE(BendSize(4), std::string("2"));
        QCOMPARE(BendSize(5), std::string("2 1/2"));
    }
};

STRUMLET_TEST_MAIN(BoardPaintTest)
#include "BoardPaintTest.moc"
