#include "FakeMidiService.h"
#include "IntText.h"
#include "KeyCompare.h"
#include "MidiOut.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int32_t Columns = 100000;

uint16_t FretOf(int32_t column)
{
    return static_cast<uint16_t>(column % 25);
}

// A long Load: 100,000 entries on one string in column order, then the walk ShowFrets makes.
void BM_AddFretInColumnOrderThenWalk(benchmark::State& state)
{
    for (auto _ : state) {
        TSong song;
        for (int32_t column = 0; column < Columns; ++column)
            song.AddFret(column, 1, FretOf(column), true);
        int32_t position = 0;
        std::string fret;
        for (int n = 0; n < song.FretCount(1); ++n) {
            song.GetFret(1, n, position, fret);
            benchmark::DoNotOptimize(position);
        }
    }
}
BENCHMARK(BM_AddFretInColumnOrderThenWalk)->Unit(benchmark::kMillisecond);

struct TNaiveEntry
{
    std::string Key;
    TFret Fret;
};

// The same adds and walk on a plain sorted array that inserts every entry at its place.
void BM_NaiveSortedArrayAddThenWalk(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<TNaiveEntry> list;
        for (int32_t column = 0; column < Columns; ++column) {
            std::string key = IntToStr(int64_t { column } * 8);
            const auto at = std::lower_bound(
                list.begin(), list.end(), key, [](const TNaiveEntry& entry, const std::string& k) {
                    return CompareKeys(entry.Key, k) < 0;
                });
            list.insert(at, { std::move(key), TFret { FretOf(column) } });
        }
        for (const TNaiveEntry& entry : list)
            benchmark::DoNotOptimize(StrToInt(entry.Key));
    }
}
BENCHMARK(BM_NaiveSortedArrayAddThenWalk)->Unit(benchmark::kMillisecond);

// One playback tick on a song of 600,000 entries; argument 0 lands on entries on all six
// strings, 1 between columns (seven ticks in eight), where nothing sounds.
void BM_PlayPosition(benchmark::State& state)
{
    TFakeMidiService service;
    TSong song;
    TGuitar guitar;
    guitar.FSong = &song;
    guitar.Open();
    for (uint16_t stringNo = 1; stringNo <= 6; ++stringNo)
        for (int32_t column = 0; column < Columns; ++column)
            song.AddFret(column, stringNo, FretOf(column), true);
    guitar.PlayPosition();
    const int32_t offset = state.range(0) == 0 ? 0 : 3;
    int32_t column = 0;
    for (auto _ : state) {
        guitar.FPosition = column * 8 + offset;
        guitar.PlayPosition();
        service.Calls.clear();
        column = (column + 7919) % Columns;
    }
    guitar.Close();
}
BENCHMARK(BM_PlayPosition)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}
