#include "FakeMidiService.h"
#include "Main.h"
#include "SongFile.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace {

// The process's resident set in MB.
double ResidentMB()
{
    long pages = 0;
    long resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1e6;
}

// Memory the allocator has handed out and not had back, in MB.
double InUseMB()
{
    return static_cast<double>(mallinfo2().uordblks) / 1e6;
}

// A board of state.range(0) entries, laid out and then cleared: the resident set before the
// song, with it, and after the clear, which should come back close to where it started.
void BM_ClearLargeBoard(benchmark::State& state)
{
    const auto entries = static_cast<int>(state.range(0));
    TFakeMidiService service;
    auto form = std::make_unique<TfrmMain>();
    double before = 0, full = 0, cleared = 0, inUse = 0;
    for (auto _ : state) {
        state.PauseTiming();
        before = ResidentMB();
        form->ArrangeSong([&](TSong& song) {
            for (int i = 0; i < entries; ++i)
                song.AddFret(
                    i / 2, static_cast<uint16_t>(1 + i % 6), static_cast<uint16_t>(i % 13), true);
        });
        form->ShowFrets();
        full = ResidentMB();
        state.ResumeTiming();
        form->ClearBoard();
        state.PauseTiming();
        cleared = ResidentMB();
        inUse = InUseMB();
        state.ResumeTiming();
    }
    state.counters["rss_before_MB"] = before;
    state.counters["rss_full_MB"] = full;
    state.counters["rss_cleared_MB"] = cleared;
    state.counters["in_use_cleared_MB"] = inUse;
}
// A song file of state.range(0) entries opened, then a small one over it: the resident set with
// the large song on the board, and once the small one replaced it (the large one kept packed for
// undo), with the time of an undo and a redo between the two.
void BM_OpenSmallOverLarge(benchmark::State& state)
{
    const auto entries = static_cast<int32_t>(state.range(0));
    TFakeMidiService service;
    const std::string folder = std::filesystem::temp_directory_path() / "strumlet-bench-open";
    std::filesystem::create_directories(folder);
    TSong large;
    for (int32_t i = 0; i < entries; ++i)
        large.AddFret(
            i * 2, static_cast<uint16_t>(1 + i % 6), static_cast<uint16_t>(i % 13), false);
    std::ofstream(folder + "/large.slt", std::ios::binary) << WriteSong(large.Strings);
    std::ofstream(folder + "/small.slt", std::ios::binary) << "|16-3:8-0:||24-2:|||";
    large.ClearFrets();
    double withLarge = 0, afterSmall = 0, undoMs = 0, redoMs = 0;
    for (auto _ : state) {
        auto form = std::make_unique<TfrmMain>();
        form->OpenFile(QString::fromStdString(folder + "/large.slt"));
        withLarge = ResidentMB();
        form->OpenFile(QString::fromStdString(folder + "/small.slt"));
        afterSmall = ResidentMB();
        QElapsedTimer clock;
        clock.start();
        form->mnuUndoClick();
        undoMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        clock.restart();
        form->mnuRedoClick();
        redoMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    }
    std::filesystem::remove_all(folder);
    state.counters["rss_large_MB"] = withLarge;
    state.counters["rss_small_over_large_MB"] = afterSmall;
    state.counters["undo_ms"] = undoMs;
    state.counters["redo_ms"] = redoMs;
}
BENCHMARK(BM_OpenSmallOverLarge)
    ->Arg(100'000)
    ->Arg(2'000'000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

BENCHMARK(BM_ClearLargeBoard)
    ->Arg(1'000'000)
    ->Arg(5'000'000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}
