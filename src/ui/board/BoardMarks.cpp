#include "BoardMarks.h"

#include "BoardGeometry.h"
#include "Errors.h"
#include "IntText.h"
#include "NoteMarks.h"

#include <QFontMetrics>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QStaticText>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

const QColor BarLineColor(64, 64, 64);
const QColor BarNumberColor(0, 0, 0);
// Marks on the board's ground; those beside a number on a label are in the labels' type colour.
const QColor MarkColor(160, 0, 0);
// A note's neighbours are looked for this far on its string, and its marks reach no further.
constexpr int MarkReach = 40;
// A let-ring tie hangs this far under its label.
constexpr int BelowReach = 6;
// A bar's number reaches this far right of its line.
constexpr int NumberReach = 40;
// A line this far left of the board's edge, under its margin, still shows its number.
constexpr int PinnedNumberReach = 8;
// Palm-muted notes this close (between their marks) share one dashed line.
constexpr int PalmMuteGap = 24;
// The palm-mute line's dashes: DashLength pixels of every DashPeriod, fixed to board positions.
constexpr int DashLength = 3;
constexpr int DashPeriod = 6;
// A palm-mute mark spans this far either side of its note's middle.
constexpr int PalmMuteHalf = 4;

const QRect BoardInside(BoardLeft + 1, BoardTop + 1, BoardWidth - 2, BoardHeight - 2);

// The entry of cache for key, made by make() the first time; a cache that has grown past a few
// thousand entries starts afresh.
template <typename T, typename Make>
const T& CachedEntry(QHash<QString, T>& cache, const QString& key, Make make)
{
    constexpr qsizetype MaxEntries = 4096;
    auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return *found;
    if (cache.size() > MaxEntries)
        cache.clear();
    return *cache.insert(key, make());
}

// What a caption says: the fret and its marks, none when it does not read.
struct TCaptionMarks
{
    std::optional<TMarkedFret> Fret;
    QString Face;
    // The face's width in the labels' type, measured at its first paint (the window's font does
    // not change).
    mutable int FaceWidth = -1;
};

// A long song repeats a few captions many times; each is read once.
const TCaptionMarks& ReadCaption(const QString& caption)
{
    static QHash<QString, TCaptionMarks> read;
    return CachedEntry(read, caption, [&caption] {
        TCaptionMarks marks;
        marks.Face = caption;
        try {
            const TMarkedFret fret = ParseFretText(caption.toStdString());
            marks.Fret = fret;
            if (!fret.Marks.Empty()) {
                TNoteMarks shown;
                for (ETechnique technique :
                    { ETechnique::Muted, ETechnique::Ghost, ETechnique::Harmonic })
                    shown = shown.With(technique, fret.Marks.Has(technique));
                marks.Face = QString::fromStdString(FretText(fret.Fret, shown));
            }
        } catch (const EConvertError&) { }
        return marks;
    });
}

// A label near the repainted area, with what its caption says.
struct TNear
{
    int Left;
    int Top;
    uint16_t StringNo;
    TMarkedFret Fret;
    int FaceWidth;

    int Middle() const { return Left + LabelWidth / 2; }
};

// Mark texts are few and drawn over and over: each is laid out once, in the marks' type (which
// does not change).
const QStaticText& MarkText(const QString& text, const QFont& font)
{
    static QHash<QString, QStaticText> laidOut;
    return CachedEntry(laidOut, text, [&text, &font] {
        QStaticText laid(text);
        laid.setTextFormat(Qt::PlainText);
        laid.prepare(QTransform(), font);
        return laid;
    });
}

// Draws a mark's text with its left edge (or its middle) at x and its bottom at bottom.
void DrawMarkText(QPainter& painter, int x, int bottom, const QString& text, bool centred = false)
{
    const QStaticText& laid = MarkText(text, painter.font());
    const QSize size = laid.size().toSize();
    painter.drawStaticText(
        QPoint(centred ? x - size.width() / 2 : x, bottom - size.height() + 1), laid);
}

QFont MarkFont(const QPainter& painter)
{
    QFont font = painter.font();
    font.setPixelSize(MarkTypeSize);
    return font;
}

// The dashes of a horizontal line from x0 to x1 at y, fixed to board positions so that a repaint
// of part of it matches the rest.
void DrawDashes(QPainter& painter, int x0, int x1, int y, int64_t scroll, const QColor& color)
{
    const auto phase = static_cast<int>(((x0 + scroll) % DashPeriod + DashPeriod) % DashPeriod);
    for (int x = x0 - phase; x <= x1; x += DashPeriod) {
        const int from = std::max(x, x0);
        const int to = std::min(x + DashLength - 1, x1);
        if (from <= to)
            painter.fillRect(QRect(from, y, to - from + 1, 1), color);
    }
}

void DrawUpArrow(QPainter& painter, int x, int bottom, int top)
{
    painter.drawLine(x, bottom, x, top);
    painter.drawLine(x - 2, top + 2, x, top);
    painter.drawLine(x + 2, top + 2, x, top);
}

void DrawDownArrow(QPainter& painter, int x, int top, int bottom)
{
    painter.drawLine(x, top, x, bottom);
    painter.drawLine(x - 2, bottom - 2, x, bottom);
    painter.drawLine(x + 2, bottom - 2, x, bottom);
}

// The marks one note carries, beside its label; prev and next are its neighbours on the string
// within MarkReach, if any.
void DrawNoteMarks(QPainter& painter, const TNear& note, const TNear* prev, const TNear* next)
{
    const TNoteMarks marks = note.Fret.Marks;
    const int middle = note.Middle();
    const int top = note.Top;
    const int faceRight = middle + (note.FaceWidth + 1) / 2;
    painter.setPen(MarkColor);
    painter.setBrush(Qt::NoBrush);

    // Hammer-on and pull-off: a slur from the note before, its letter over it.
    for (auto [technique, letter] :
        { std::pair { ETechnique::HammerOn, "h" }, { ETechnique::PullOff, "p" } }) {
        if (!marks.Has(technique))
            continue;
        const int from = prev ? prev->Middle() : middle - 12;
        painter.drawArc(QRect(from + 1, top - 5, std::max(middle - from - 2, 2), 8), 0, 180 * 16);
        DrawMarkText(painter, (from + middle) / 2, top - 5, letter, true);
    }

    // Bend and release: arrows over the number's right, the bend's size beside its arrow.
    int arrowX = faceRight + 1;
    if (marks.Bend() > 0) {
        DrawUpArrow(painter, arrowX, top - 1, top - 10);
        DrawMarkText(painter, arrowX + 2, top - 5, QString::fromStdString(BendSize(marks.Bend())));
        arrowX -= 5;
    }
    if (marks.Has(ETechnique::Release))
        DrawDownArrow(painter, arrowX, top - 10, top - 1);

    if (marks.Has(ETechnique::Tapped))
        DrawMarkText(painter, middle - 4, top - 5, "T", true);

    // Let ring: a tie hanging from the note towards what follows.
    if (marks.Has(ETechnique::LetRing))
        painter.drawArc(QRect(middle, top + 9, 14, 8), 180 * 16, 180 * 16);

    // Slide and vibrato follow the number as the tab writes them, on the label's ground.
    painter.setPen(LabelTypeColor);
    int after = faceRight + 1;
    if (marks.Has(ETechnique::Slide)) {
        int end = next ? next->Middle() - 4 : after + 6;
        end = std::clamp(end, after + 3, after + 8);
        const bool up = !next || next->Fret.Fret >= note.Fret.Fret;
        painter.drawLine(after, up ? top + 10 : top + 3, end, up ? top + 3 : top + 10);
        after = end + 2;
    }
    if (marks.Has(ETechnique::Vibrato)) {
        QPainterPath wave;
        wave.moveTo(after, top + 7);
        for (int x = 0; x < 8; x += 4) {
            wave.quadTo(after + x + 1, top + 4, after + x + 2, top + 6);
            wave.quadTo(after + x + 3, top + 9, after + x + 4, top + 6);
        }
        painter.drawPath(wave);
    }
}

}

std::string BendSize(unsigned semitones)
{
    if (semitones == 2)
        return "full";
    const std::string whole = semitones >= 2 ? IntToStr(static_cast<int>(semitones / 2)) : "";
    if (semitones % 2 == 0)
        return whole;
    return whole.empty() ? "1/2" : whole + " 1/2";
}

TBoardMarks::TBoardMarks(
    TForm& form, const TSong& song, const TScrollBar& scrollBar, const int& zoom)
    : Form(form)
    , Song(song)
    , ScrollBar(scrollBar)
    , Zoom(zoom)
{
    Form.OnPaintUnderLabels
        = [this](QPainter& painter, const QRect& area) { PaintBars(painter, area); };
    Form.OnPaintOverLabels
        = [this](QPainter& painter, const QRect& area) { PaintMarks(painter, area); };
    Form.LabelPaintArea = &TBoardMarks::LabelArea;
    Form.LabelFace = &TBoardMarks::LabelFace;
    Form.OwnScrollingArea = [this] { return Song.Bars.empty() ? QRect() : BoardInside; };
}

TBoardMarks::~TBoardMarks()
{
    Form.OnPaintUnderLabels = nullptr;
    Form.OnPaintOverLabels = nullptr;
    Form.LabelPaintArea = nullptr;
    Form.LabelFace = nullptr;
    Form.OwnScrollingArea = nullptr;
}

QRect TBoardMarks::LabelArea(const QRect& bounds)
{
    return QRect(QPoint(bounds.left() - MarkReach, std::min(BoardTop, bounds.top())),
        QPoint(bounds.right() + MarkReach, bounds.bottom() + BelowReach));
}

QString TBoardMarks::LabelFace(const QString& caption)
{
    return ReadCaption(caption).Face;
}

void TBoardMarks::PaintBars(QPainter& painter, const QRect& area) const
{
    const std::vector<int32_t>& bars = Song.Bars;
    if (bars.empty())
        return;
    const int64_t scroll = ScrollBar.Position();
    const int64_t from = ZoomedPosition(int64_t { area.left() } - NumberReach + scroll, Zoom) - 1;
    const int64_t to = ZoomedPosition(int64_t { area.right() } + scroll, Zoom) + 1;
    auto bar = std::lower_bound(
        bars.begin(), bars.end(), from, [](int32_t position, int64_t x) { return position < x; });
    if (bar == bars.end() || *bar > to)
        return;
    painter.setClipRect(BoardInside & area);
    painter.setFont(MarkFont(painter));
    painter.setPen(BarNumberColor);
    for (; bar != bars.end() && *bar <= to; ++bar) {
        // A bar line stands at its position, where the cursor stands as the bar's first note
        // sounds and where the loop's marks snap to it.
        const auto x = static_cast<int>(ZoomedX(*bar, Zoom) - scroll);
        painter.fillRect(
            QRect(x, StringBandTop, 1, StringBandBottom - StringBandTop + 1), BarLineColor);
        // Each line but the song's last starts a bar, numbered from 1. A line under the board's
        // left margin (the song's first, before a scroll) keeps its number in sight.
        const int numberX = x >= BoardLeft - PinnedNumberReach ? std::max(x, BoardLeft) + 2 : x + 2;
        if (std::next(bar) != bars.end())
            painter.drawStaticText(QPoint(numberX, BarNumberTop),
                MarkText(QString::number(bar - bars.begin() + 1), painter.font()));
    }
}

void TBoardMarks::PaintMarks(QPainter& painter, const QRect& area) const
{
    // The notes whose marks reach into area, and their neighbours, which shape those marks.
    constexpr int nearby = 2 * MarkReach + LabelWidth;
    const QRect near(area.left() - nearby, BoardTop, area.width() + 2 * nearby, BoardHeight);
    std::vector<TGraphicControl*> found;
    Form.Labels().Collect(near, found);
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());

    std::vector<TNear> notes;
    notes.reserve(found.size());
    bool marked = false;
    for (const TGraphicControl* control : found) {
        const TCaptionMarks& read = ReadCaption(static_cast<const TLabel*>(control)->Caption());
        if (!read.Fret)
            continue;
        if (!read.Fret->Marks.Empty() && read.FaceWidth < 0)
            read.FaceWidth = QFontMetrics(painter.font()).horizontalAdvance(read.Face);
        notes.push_back({ control->Left(), control->Top(), StringBand(control->Top()), *read.Fret,
            read.FaceWidth });
        marked = marked || !read.Fret->Marks.Empty();
    }
    if (!marked)
        return;
    std::sort(notes.begin(), notes.end(), [](const TNear& a, const TNear& b) {
        return std::pair(a.StringNo, a.Left) < std::pair(b.StringNo, b.Left);
    });

    painter.setClipRect(BoardInside & area);
    painter.setFont(MarkFont(painter));
    auto neighbour = [&](size_t index, const TNear& note) -> const TNear* {
        if (index >= notes.size() || notes[index].StringNo != note.StringNo
            || std::abs(notes[index].Left - note.Left) > MarkReach)
            return nullptr;
        return &notes[index];
    };
    std::vector<std::pair<int, int>> palmMuted;
    for (size_t i = 0; i < notes.size(); ++i) {
        const TNear& note = notes[i];
        if (note.Fret.Marks.Empty())
            continue;
        DrawNoteMarks(
            painter, note, i > 0 ? neighbour(i - 1, note) : nullptr, neighbour(i + 1, note));
        if (note.Fret.Marks.Has(ETechnique::PalmMute))
            palmMuted.emplace_back(note.Middle() - PalmMuteHalf, note.Middle() + PalmMuteHalf);
    }

    // Palm muting, over every string: "P.M." where a run of muted notes begins, a dashed line
    // over the rest of it.
    std::sort(palmMuted.begin(), palmMuted.end());
    painter.setPen(MarkColor);
    const QStaticText& palmMute = MarkText("P.M.", painter.font());
    const int textWidth = static_cast<int>(palmMute.size().width());
    for (size_t i = 0; i < palmMuted.size();) {
        const int start = palmMuted[i].first;
        int end = palmMuted[i].second;
        for (++i; i < palmMuted.size() && palmMuted[i].first - end <= PalmMuteGap; ++i)
            end = std::max(end, palmMuted[i].second);
        painter.drawStaticText(QPoint(start, PalmMuteTop), palmMute);
        DrawDashes(painter, start + textWidth + 2, end, PalmMuteTop + MarkTypeSize / 2,
            ScrollBar.Position(), MarkColor);
    }
}
