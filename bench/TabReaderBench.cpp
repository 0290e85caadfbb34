#include "MidiOut.h"
#include "SampleTab.h"
#include "SmartTabReader.h"
#include "TabReader.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void BM_ReadTablature(benchmark::State& state)
{
    const std::string text = MegabyteOfTablature();
    int64_t frets = 0;
    for (auto _ : state) {
        frets = 0;
        const int64_t totalLength
            = ReadTablature(text, [&](int64_t, uint16_t, uint16_t) { ++frets; });
        benchmark::DoNotOptimize(totalLength);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    state.counters["frets"] = static_cast<double>(frets);
}
BENCHMARK(BM_ReadTablature)->Unit(benchmark::kMillisecond);

// Smart reading of the same megabyte, to set beside BM_ReadTablature.
void BM_ReadSmartTablature(benchmark::State& state)
{
    const std::string text = MegabyteOfTablature();
    int64_t frets = 0;
    for (auto _ : state) {
        frets = 0;
        const TSmartReading reading
            = ReadSmartTablature(text, [&](int64_t, uint16_t, uint16_t) { ++frets; });
        benchmark::DoNotOptimize(reading.TotalLength);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    state.counters["frets"] = static_cast<double>(frets);
}
BENCHMARK(BM_ReadSmartTablature)->Unit(benchmark::kMillisecond);

void AddAll(TSong& song, const std::string& text)
{
    song.ClearFrets();
    ReadTablature(text, [&](int64_t column, uint16_t stringNo, uint16_t fret) {
        song.AddFret(static_cast<int32_t>(column), stringNo, fret, true);
    });
}

void BM_ReadTablatureIntoGuitar(benchmark::State& state)
{
    const std::string text = MegabyteOfTablature();
    TSong song;
    for (auto _ : state)
        AddAll(song, text);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ReadTablatureIntoGuitar)->Unit(benchmark::kMillisecond);

// The store sorts added entries at its first read; this adds that first read on every string.
void BM_ReadTablatureIntoGuitarAndSort(benchmark::State& state)
{
    const std::string text = MegabyteOfTablature();
    TSong song;
    for (auto _ : state) {
        AddAll(song, text);
        for (uint16_t stringNo = 1; stringNo <= 6; ++stringNo)
            benchmark::DoNotOptimize(song.FindFret(stringNo, 0));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ReadTablatureIntoGuitarAndSort)->Unit(benchmark::kMillisecond);

}
