#include "BenchSong.h"
#include "MidiFile.h"
#include "MidiOut.h"
#include "SongExport.h"
#include "TabText.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// A song of count plain entries, one every column, going round the strings, frets 0 to 12.
TSongStrings SongOf(int count, int columnPixels)
{
    return BenchSong(count, columnPixels, false);
}

void BM_ExportMidi100k(benchmark::State& state)
{
    const TSongStrings song = SongOf(100'000, 8);
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string file = WriteMidiFile(song, 100);
        bytes = file.size();
        benchmark::DoNotOptimize(file.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ExportMidi100k)->Unit(benchmark::kMillisecond);

void BM_ExportTabText100k(benchmark::State& state)
{
    const TSongStrings song = SongOf(100'000, 8);
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = WriteTabText(song);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ExportTabText100k)->Unit(benchmark::kMillisecond);

// The process's highest resident set so far, in MB: a high-water mark for the whole process,
// so each size is best run in a process of its own (--benchmark_filter).
double PeakResidentMB()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The process's resident set now, in MB.
double ResidentMB()
{
    long pages = 0;
    long resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1e6;
}

// A WAV export of song to a file, lasting state.range(0) minutes: its time, its ratio to real time
// and the process's peak resident set.
void ExportWave(benchmark::State& state, TSongStrings strings)
{
    const double seconds = 60.0 * static_cast<double>(state.range(0));
    TSong song;
    song.Strings = std::move(strings);
    const std::string path = (std::filesystem::temp_directory_path()
        / ("strumlet-bench-" + std::to_string(getpid()) + ".wav"))
                                 .string();
    const double atRest = ResidentMB();
    for (auto _ : state)
        ExportSong(song, path, TExportKind::Wave, 100);
    std::filesystem::remove(path);
    // Seconds of audio rendered per second of time: the ratio to real time.
    state.counters["x_realtime"] = benchmark::Counter(
        seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["rss_at_rest_MB"] = atRest;
    state.counters["rss_peak_MB"] = PeakResidentMB();
}

// Eight notes a second at 100 % (an entry every 8 pixels) for state.range(0) minutes.
int NotesOf(const benchmark::State& state)
{
    return static_cast<int>(state.range(0) * 60 * 8);
}

// The song of SongOf, plain picked notes.
void BM_ExportWave(benchmark::State& state)
{
    ExportWave(state, SongOf(NotesOf(state), 8));
}
BENCHMARK(BM_ExportWave)
    ->ArgName("minutes")
    ->Arg(10)
    ->Arg(65)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->MeasureProcessCPUTime();

// The same notes marked by MarksInTurn: six channels, pitch bends every 10 ms along bends,
// slides and vibrato.
void BM_ExportWaveMarked(benchmark::State& state)
{
    ExportWave(state, BenchSong(NotesOf(state), 8, true));
}
BENCHMARK(BM_ExportWaveMarked)
    ->ArgName("minutes")
    ->Arg(10)
    ->Arg(65)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->MeasureProcessCPUTime();

}
