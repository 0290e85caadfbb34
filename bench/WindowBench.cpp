#include "BoardGeometry.h"
#include "BoardTime.h"
#include "FakeMidiService.h"
#include "Main.h"
#include "SampleTab.h"
#include "SongSource.h"
#include "TabReader.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QWindow>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cmath>
#include <iterator>
#include <memory>

namespace {

constexpr int Entries = 100'000;

// Paints what the last change left to repaint, as the event loop would.
void PaintPending()
{
    QCoreApplication::processEvents();
}

// Shows the window and waits until it is on screen: an unexposed window paints nothing.
void ShowOnScreen(TfrmMain& form)
{
    form.show();
    QElapsedTimer waited;
    waited.start();
    while (!(form.windowHandle() && form.windowHandle()->isExposed()) && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// A window with a song of Entries frets spread over the six strings, laid out on the board;
// marked, every third note carries a mark, each kind in turn, and a bar line stands every 16
// columns.
struct TBoard
{
    TFakeMidiService Service;
    std::unique_ptr<TfrmMain> Form = std::make_unique<TfrmMain>();
    bool Marked;

    explicit TBoard(bool marked = false)
        : Marked(marked)
    {
        ShowOnScreen(*Form);
        Fill();
        Form->ShowFrets();
        Form->SetScrollMax(Entries * 8);
        Form->Surface()->repaint();
    }

    void Fill()
    {
        const TNoteMarks kinds[]
            = { TNoteMarks().With(ETechnique::HammerOn), TNoteMarks().With(ETechnique::PullOff),
                  TNoteMarks().WithBend(2), TNoteMarks().With(ETechnique::Release),
                  TNoteMarks().With(ETechnique::Slide), TNoteMarks().With(ETechnique::Vibrato),
                  TNoteMarks().With(ETechnique::Muted), TNoteMarks().With(ETechnique::Ghost),
                  TNoteMarks().With(ETechnique::Harmonic), TNoteMarks().With(ETechnique::PalmMute),
                  TNoteMarks().With(ETechnique::Tapped), TNoteMarks().With(ETechnique::LetRing) };
        constexpr int kindCount = static_cast<int>(std::size(kinds));
        Form->ArrangeSong([&](TSong& song) {
            for (int i = 0; i < Entries; ++i) {
                const TNoteMarks marks
                    = Marked && i % 3 == 0 ? kinds[(i / 3) % kindCount] : TNoteMarks();
                song.AddFret(i / 2, static_cast<uint16_t>(1 + i % 6),
                    static_cast<uint16_t>(marks.Has(ETechnique::Muted) ? 0 : i % 13), true, marks);
            }
            song.Bars.clear();
            if (Marked)
                for (int column = 0; column < Entries / 2; column += 16)
                    song.Bars.push_back(static_cast<int32_t>(ColumnPosition(column)));
        });
    }
};

void BM_ShowFrets(benchmark::State& state)
{
    TBoard board;
    for (auto _ : state) {
        state.PauseTiming();
        board.Form->ClearBoard();
        board.Fill();
        if (state.range(0))
            board.Form->Song().FindFret(1, 0); // sorts the store: labels alone are timed
        state.ResumeTiming();
        board.Form->ShowFrets();
        PaintPending();
    }
    state.counters["labels"] = Entries;
}
BENCHMARK(BM_ShowFrets)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ScrollStep(benchmark::State& state)
{
    TBoard board;
    int position = 0;
    for (auto _ : state) {
        board.Form->ScrollBar->setValue(++position % 1000);
        PaintPending();
    }
}
BENCHMARK(BM_ScrollStep)->Unit(benchmark::kMicrosecond);

// A scroll step with its repaint on a board of Entries labels: plain (0), or marked with bar
// lines (1).
void BM_ScrollRepaint(benchmark::State& state)
{
    TBoard board(state.range(0) == 1);
    int position = 0;
    for (auto _ : state) {
        board.Form->ScrollBar->setValue(++position % 1000);
        PaintPending();
    }
    state.counters["labels"] = Entries;
}
BENCHMARK(BM_ScrollRepaint)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A scroll step with its repaint on the marked board of Entries labels at 800 %.
void BM_ScrollRepaintZoomed(benchmark::State& state)
{
    TBoard board(true);
    board.Form->ZoomBoard(ZoomMax, 0, 0);
    int position = 0;
    for (auto _ : state) {
        board.Form->ScrollBar->setValue(++position % 1000);
        PaintPending();
    }
    state.counters["labels"] = Entries;
}
BENCHMARK(BM_ScrollRepaintZoomed)->Unit(benchmark::kMicrosecond);

// View > Fit on a board of Entries labels from 100 %: the closest notes, the labels made anew
// and the repaint.
void BM_ZoomFit(benchmark::State& state)
{
    TBoard board(true);
    for (auto _ : state) {
        state.PauseTiming();
        board.Form->ZoomBoard(ZoomNormal, 0, 0);
        PaintPending();
        state.ResumeTiming();
        board.Form->mnuZoomFitClick();
        PaintPending();
    }
    state.counters["labels"] = Entries;
    state.counters["zoom"] = board.Form->Zoom();
}
BENCHMARK(BM_ZoomFit)->Unit(benchmark::kMillisecond);

// A playback tick while the labels scroll: every label moves and the board repaints.
void BM_PlaybackTick(benchmark::State& state)
{
    TBoard board;
    board.Form->btnPlayClick();
    board.Form->Timer.SetEnabled(false); // ticks come from the loop below
    board.Form->Line->SetLeft(CursorScrollX);
    for (auto _ : state) {
        board.Form->TimerTimer();
        PaintPending();
    }
}
BENCHMARK(BM_PlaybackTick)->Unit(benchmark::kMicrosecond);

// One step of dragging a label across a board of Entries labels, repaint included.
void BM_DragStep(benchmark::State& state)
{
    TBoard board;
    TGraphicControl* label = nullptr;
    for (int i = 0; i < board.Form->ComponentCount() && !label; ++i)
        if (board.Form->Component(i)->Kind() == TComponent::TKind::Label)
            label = static_cast<TGraphicControl*>(board.Form->Component(i));
    label->SetLeft(300);
    board.Form->Dragging = true;
    int step = 0;
    for (auto _ : state) {
        // The pointer sways a few pixels to either side of the label's grip point.
        board.Form->MouseMove(label, {}, 15 + (step++ % 2 ? 3 : -3), 5);
        PaintPending();
    }
}
BENCHMARK(BM_DragStep)->Unit(benchmark::kMicrosecond);

// Load of a megabyte of pasted tablature: reading, the store, the labels and the repaint; plain
// (0) or smart (1) reading.
void BM_LoadMegabyte(benchmark::State& state)
{
    TFakeMidiService service;
    TfrmMain form;
    ShowOnScreen(form);
    form.chkSmart->setChecked(state.range(0) == 1);
    form.edtInput->setPlainText(QString::fromStdString(MegabyteOfTablature()));
    for (auto _ : state) {
        form.btnLoadClick();
        PaintPending();
    }
    int labels = 0;
    for (int i = 0; i < form.ComponentCount(); ++i)
        labels += form.Component(i)->Kind() == TComponent::TKind::Label;
    state.counters["labels"] = labels;
}
BENCHMARK(BM_LoadMegabyte)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The CPU time the calling thread has used, in seconds.
double ThreadCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_THREAD, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Text in the tab box while the window idles with the caret blinking in the box: an ordinary
// megabyte of tab (0), one line of 10,000,000 characters (1), 16 MB of tab (2), one line of
// MaxTabLineLength characters, the longest the box takes in (3).
// Timed: a repaint of the box, as an event loop turn does it. Counters: the time to put the
// text in the box, and the share of a core the window thread takes over two seconds of idling.
void BM_TabBoxIdle(benchmark::State& state)
{
    TFakeMidiService service;
    TfrmMain form;
    ShowOnScreen(form);
    QApplication::setActiveWindow(&form);
    std::string text;
    switch (state.range(0)) {
    case 0:
        text = MegabyteOfTablature();
        break;
    case 1:
        text = std::string(10'000'000, '-');
        break;
    case 2:
        text = TablatureOfSize(MaxTabTextSize);
        break;
    default:
        text = std::string(MaxTabLineLength, '-');
        break;
    }
    const QString box = QString::fromStdString(text);
    QElapsedTimer clock;
    clock.start();
    form.edtInput->setPlainText(box);
    form.edtInput->setFocus();
    PaintPending();
    state.counters["fill_ms"] = static_cast<double>(clock.elapsed());

    const double cpu = ThreadCpuSeconds();
    clock.restart();
    QEventLoop idle;
    QTimer::singleShot(2000, &idle, &QEventLoop::quit);
    idle.exec();
    state.counters["idle_cpu_pct"]
        = (ThreadCpuSeconds() - cpu) / static_cast<double>(clock.elapsed()) * 1e5;

    for (auto _ : state) {
        form.edtInput->viewport()->update();
        PaintPending();
    }
}
BENCHMARK(BM_TabBoxIdle)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// Load of 16 MB of tab, the most the box takes, plainly (0) or smartly (1): the reading alone
// (LoadTablature), then the whole Load with the board laid out and painted.
void BM_LoadLargest(benchmark::State& state)
{
    const std::string text = TablatureOfSize(MaxTabTextSize);
    const bool smart = state.range(0) == 1;
    QElapsedTimer clock;
    clock.start();
    const TLoadedTab read = LoadTablature(text, smart, smart);
    state.counters["read_ms"] = static_cast<double>(clock.elapsed());
    int64_t entries = 0;
    for (const TFretList& list : read.Song.Strings)
        entries += list.Count();
    state.counters["entries"] = static_cast<double>(entries);

    TFakeMidiService service;
    TfrmMain form;
    ShowOnScreen(form);
    form.chkSmart->setChecked(smart);
    form.chkRepeats->setChecked(smart);
    form.edtInput->setPlainText(QString::fromStdString(text));
    PaintPending();
    for (auto _ : state) {
        form.btnLoadClick();
        PaintPending();
    }
}
BENCHMARK(BM_LoadLargest)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// Undo (0) or redo (1) of a Load of Entries frets over a song of as many: each lays the board
// out again from the song the step keeps, repaint included.
void BM_UndoRedoLoad(benchmark::State& state)
{
    TBoard board;
    int perSong = 0;
    ReadTablature(Song, [&perSong](int64_t, uint16_t, uint16_t) { ++perSong; });
    std::string text;
    for (int frets = 0; frets < Entries; frets += perSong)
        text += Song;
    TfrmMain& form = *board.Form;
    form.edtInput->setPlainText(QString::fromStdString(text));
    form.btnLoadClick();
    PaintPending();
    const bool redo = state.range(0) == 1;
    for (auto _ : state) {
        if (redo) {
            state.PauseTiming();
            form.mnuUndoClick();
            PaintPending();
            state.ResumeTiming();
            form.mnuRedoClick();
        } else {
            form.mnuUndoClick();
        }
        PaintPending();
        if (!redo) {
            state.PauseTiming();
            form.mnuRedoClick();
            PaintPending();
            state.ResumeTiming();
        }
    }
    int loaded = 0;
    for (uint16_t s = 1; s <= 6; ++s)
        loaded += form.Song().FretCount(s);
    state.counters["loaded"] = loaded;
}
BENCHMARK(BM_UndoRedoLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A loop turn on a board of Entries labels: the tick that reaches B and goes on at A, far back
// in the song, repaint included.
void BM_LoopJump(benchmark::State& state)
{
    TBoard board;
    TfrmMain& form = *board.Form;
    constexpr int32_t A = 300;
    constexpr int32_t B = 40'000;
    // Puts the cursor at position, at rest, as a click on the board does.
    const auto placeCursor = [&form](int32_t position) {
        form.btnResetClick();
        form.ScrollBar->SetPosition(position - CursorScrollX);
        form.OnSurfaceMouseDown(TMouseButton::mbLeft, {}, QPoint(CursorScrollX, 300));
    };
    placeCursor(A);
    form.btnLoopAClick();
    placeCursor(B);
    form.btnLoopBClick();
    form.chkLoop->setChecked(true);
    for (auto _ : state) {
        state.PauseTiming();
        placeCursor(B - 1);
        form.btnPlayClick();
        form.Timer.SetEnabled(false); // the tick comes from below
        PaintPending();
        state.ResumeTiming();
        form.TimerTimer();
        PaintPending();
    }
    if (form.Guitar->FPosition != A)
        state.SkipWithError("the tick did not go on at A");
}
BENCHMARK(BM_LoopJump)->Unit(benchmark::kMicrosecond);

// The real timer as playback runs it (1 ms asked, 64 x speed / 100 Hz delivered) over 10 s.
void BM_TimerRate(benchmark::State& state)
{
    const int speed = static_cast<int>(state.range(0));
    for (auto _ : state) {
        TTimer timer;
        timer.SetInterval(1);
        timer.SetSpeed(speed);
        QElapsedTimer clock;
        std::vector<double> intervals;
        qint64 first = -1;
        qint64 last = -1;
        timer.OnTimer = [&] {
            const qint64 now = clock.nsecsElapsed();
            if (last >= 0)
                intervals.push_back(static_cast<double>(now - last) / 1e6);
            else
                first = now;
            last = now;
        };
        QEventLoop loop;
        QTimer::singleShot(10'000, &loop, &QEventLoop::quit);
        clock.start();
        timer.SetEnabled(true);
        loop.exec();
        timer.SetEnabled(false);
        const double seconds = static_cast<double>(last - first) / 1e9;
        double mean = 0;
        for (const double i : intervals)
            mean += i;
        mean /= static_cast<double>(intervals.size());
        double variance = 0;
        for (const double i : intervals)
            variance += (i - mean) * (i - mean);
        variance /= static_cast<double>(intervals.size());
        const double rate = static_cast<double>(intervals.size()) / seconds;
        state.counters["ticks_per_s"] = rate;
        state.counters["target_per_s"] = 64.0 * speed / 100;
        state.counters["error_pct"] = (rate / (64.0 * speed / 100) - 1) * 100;
        state.counters["mean_ms"] = mean;
        state.counters["stddev_ms"] = std::sqrt(variance);
    }
}
BENCHMARK(BM_TimerRate)
    ->Arg(25)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}
