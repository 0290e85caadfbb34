#include "BuiltinSynth.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

TBuiltinSynthOptions OfflineWithTimGM6mb()
{
    TBuiltinSynthOptions options;
    options.SoundFonts = { "/usr/share/sounds/sf2/TimGM6mb.sf2" };
    options.Offline = true;
    return options;
}

// What start-up waits for: Open returns before the SoundFont has loaded.
void BM_BuiltinSynthOpen(benchmark::State& state)
{
    TBuiltinSynth synth(OfflineWithTimGM6mb());
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        TMidiOutHandle handle = 0;
        benchmark::DoNotOptimize(synth.Open(&handle, MidiMapper, nullptr, 0));
        auto opened = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(opened - start).count());
        synth.WaitForSoundFont();
        synth.Close(handle);
    }
}
BENCHMARK(BM_BuiltinSynthOpen)->UseManualTime()->Unit(benchmark::kMillisecond);

// Open until the SoundFont is ready to play.
void BM_BuiltinSynthOpenAndLoad(benchmark::State& state)
{
    TBuiltinSynth synth(OfflineWithTimGM6mb());
    for (auto _ : state) {
        TMidiOutHandle handle = 0;
        synth.Open(&handle, MidiMapper, nullptr, 0);
        benchmark::DoNotOptimize(synth.WaitForSoundFont());
        state.PauseTiming();
        synth.Close(handle);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuiltinSynthOpenAndLoad)->Unit(benchmark::kMillisecond);

}
