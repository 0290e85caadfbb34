#include "FileIO.h"
#include "MidiOut.h"
#include "SongFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

constexpr int EntryCount = 100000;

// A long song: one fret per tablature column, the strings taken in turn.
void FillSong(TSong& song)
{
    for (int32_t column = 0; column < EntryCount; ++column)
        song.AddFret(column * 8, static_cast<uint16_t>(column % 6 + 1),
            static_cast<uint16_t>(column % 20), false);
}

std::string TemporaryDirectory()
{
    std::string pattern
        = (std::filesystem::temp_directory_path() / "strumlet-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary directory");
    return pattern;
}

void BM_SaveSong(benchmark::State& state)
{
    TSong song;
    FillSong(song);
    const std::string directory = TemporaryDirectory();
    const std::string path = directory + "/song.slt";
    for (auto _ : state)
        WriteFileAtomically(path, WriteSong(song.Strings));
    state.SetItemsProcessed(state.iterations() * EntryCount);
    std::filesystem::remove_all(directory);
}
BENCHMARK(BM_SaveSong)->Unit(benchmark::kMillisecond);

// Includes the first read of every string, which puts the added entries in order.
void BM_OpenSong(benchmark::State& state)
{
    TSong source;
    FillSong(source);
    const std::string directory = TemporaryDirectory();
    const std::string path = directory + "/song.slt";
    WriteFileAtomically(path, WriteSong(source.Strings));
    for (auto _ : state) {
        const TSong song = ReadSong(ReadFileBytes(path));
        for (const TFretList& list : song.Strings)
            benchmark::DoNotOptimize(list.Find(0));
    }
    state.SetItemsProcessed(state.iterations() * EntryCount);
    std::filesystem::remove_all(directory);
}
BENCHMARK(BM_OpenSong)->Unit(benchmark::kMillisecond);

// The reader alone, from bytes in memory, leaving the entries in the order they were added.
void BM_ReadSong(benchmark::State& state)
{
    TSong source;
    FillSong(source);
    const std::string bytes = WriteSong(source.Strings);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReadSong(bytes));
    }
    state.SetItemsProcessed(state.iterations() * EntryCount);
}
BENCHMARK(BM_ReadSong)->Unit(benchmark::kMillisecond);

}
