#include "MidiFile.h"
#include "MidiOut.h"
#include "SongExport.h"
#include "TabText.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// A song of count entries, one every column, going round the strings, frets 0 to 12.
TSongStrings SongOf(int count, int columnPixels)
{
    TGuitar guitar;
    for (int i = 0; i < count; ++i)
        guitar.AddFret(columnPixels * (i + 1), static_cast<uint16_t>(1 + i % 6),
            static_cast<uint16_t>(i * 7 % 13), false);
    return std::move(guitar.FStrings);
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

// Ten minutes at 100 %: 38,400 pixels, an entry every 8 pixels (eight notes a second).
void BM_RenderWaveTenMinutes(benchmark::State& state)
{
    constexpr double Seconds = 600;
    const TSongStrings song = SongOf(4800, 8);
    for (auto _ : state) {
        const std::string wave = WriteWaveFile(song, 100);
        benchmark::DoNotOptimize(wave.data());
    }
    // Seconds of audio rendered per second of time: the ratio to real time.
    state.counters["x_realtime"] = benchmark::Counter(
        Seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderWaveTenMinutes)->Unit(benchmark::kSecond)->Iterations(2);

}
