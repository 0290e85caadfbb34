#include "MidiOut.h"
#include "TabReader.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// A pasted song: title, chord names, lyrics and blank lines around four staffs of different
// widths, with hammer-ons, slides and two-digit frets.
const char* const Song = R"(Morning Walk - fingerstyle, capo 0
Tuning: E A D G B E

Intro
   C                 G/B               Am               F
e|-----0-------0---|-----0-------0---|-----0-------0---|-----1-------1---|
B|---1---1-------1-|---0---0-------0-|---1---1-------1-|---1---1-------1-|
G|-0-------0-------|-0-------0-------|-2-------2-------|-2-------2-------|
D|-----------------|-----------------|-----------------|-3---------------|
A|-3---------------|-2---------------|-0---------------|-----------------|
E|-----------------|-----------------|-----------------|-1---------------|

Verse 1
      C                G
I walked along the river when the morning light was new
e|-------0-----------------|-------3-----------------|
B|-----1---1-----1h3-------|-----0---0-------0-------|
G|---0-------0-------0-----|---0-------0-------0-----|
D|-2---------------------2-|-----------------------0-|
A|-3-----------------------|-2-----------------------|
E|-------------------------|-3-----------------------|

Solo (let ring)
e|-12-10-----------10-12-15p12-10-----|-----------------------|-8-10-12--|
B|-------13-10-------------------13---|-10/12-13-12-10-------|----------|
G|-------------12-9---------------------------------12-9-----|-9--------|
D|----------------------------------------------------------10|----------|
A|-----------------------------------|-----------------------|----------|
E|-----------------------------------|-----------------------|----------|

Outro
e|--0-----|--0-----|--0---|
B|--1-----|--0-----|--1---|
G|--0-----|--0-----|--0---|
D|--2-----|--0-----|--2---|
A|--3-----|--2-----|--3---|
E|--------|--3-----|------|

)";

std::string MegabyteOfTablature()
{
    std::string text;
    while (text.size() < (size_t { 1 } << 20))
        text += Song;
    return text;
}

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

void AddAll(TGuitar& guitar, const std::string& text)
{
    guitar.ClearFrets();
    ReadTablature(text, [&](int64_t column, uint16_t stringNo, uint16_t fret) {
        guitar.AddFret(static_cast<int32_t>(column), stringNo, fret, true);
    });
}

void BM_ReadTablatureIntoGuitar(benchmark::State& state)
{
    const std::string text = MegabyteOfTablature();
    TGuitar guitar;
    for (auto _ : state)
        AddAll(guitar, text);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ReadTablatureIntoGuitar)->Unit(benchmark::kMillisecond);

// The store sorts added entries at its first read; this adds that first read on every string.
void BM_ReadTablatureIntoGuitarAndSort(benchmark::State& state)
{
    const std::string text = MegabyteOfTablature();
    TGuitar guitar;
    for (auto _ : state) {
        AddAll(guitar, text);
        for (uint16_t stringNo = 1; stringNo <= 6; ++stringNo)
            benchmark::DoNotOptimize(guitar.FindFret(stringNo, 0));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ReadTablatureIntoGuitarAndSort)->Unit(benchmark::kMillisecond);

}
