#include "FakeMidiService.h"
#include "Main.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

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
        for (int i = 0; i < entries; ++i)
            form->Guitar->AddFret(
                i / 2, static_cast<uint16_t>(1 + i % 6), static_cast<uint16_t>(i % 13), true);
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
BENCHMARK(BM_ClearLargeBoard)
    ->Arg(1'000'000)
    ->Arg(5'000'000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}
