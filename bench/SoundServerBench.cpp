// The built-in synth through a real sound server: a private PulseAudio daemon with a null sink,
// started and stopped here (never the desktop's). The sink's monitor is recorded to find when
// each note really sounded.

#include "BenchSong.h"
#include "BuiltinSynth.h"
#include "DueTime.h"
#include "MidiOut.h"
#include "PrivatePulse.h"
#include "Timer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/resource.h>

namespace {

namespace fs = std::filesystem;
constexpr int RecordRate = TPrivatePulse::RecordRate;

double CpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double ResidentMb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024;
    return 0;
}

void RunEventLoop(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the timer until its handler stops it: the process's CPU seconds and the wall seconds
// it took.
std::pair<double, double> RunTimer(TTimer& timer)
{
    const double cpuStart = CpuSeconds();
    QElapsedTimer wall;
    wall.start();
    timer.SetEnabled(true);
    while (timer.Enabled())
        RunEventLoop(50);
    return { CpuSeconds() - cpuStart, double(wall.nsecsElapsed()) / 1e9 };
}

// Onsets of the wood block in a recording: where the level of high frequencies (first
// differences) in a 1 ms window jumps above three times the loudest window of the 20 ms before
// and reaches a quarter of the loudest window of all (the guitar's notes stay far below); within
// it, the first sample whose difference reaches a third of the attack's peak.
std::vector<double> Onsets(const std::vector<float>& samples)
{
    const size_t window = RecordRate / 1000;
    auto difference = [&](size_t i) { return std::fabs(double(samples[i]) - samples[i - 1]); };
    std::vector<double> energy;
    for (size_t at = 1; at + window < samples.size(); at += window) {
        double sum = 0;
        for (size_t i = at; i < at + window; ++i)
            sum += difference(i) * difference(i);
        energy.push_back(sum);
    }
    const double loudest = energy.empty() ? 0 : *std::max_element(energy.begin(), energy.end());
    std::vector<double> onsets;
    for (size_t w = 20; w + 2 < energy.size(); ++w) {
        double before = 0;
        for (size_t b = w - 20; b + 2 < w; ++b)
            before = std::max(before, energy[b]);
        if (energy[w] < 1e-6 || energy[w] < 3 * before || energy[w] < loudest / 4)
            continue;
        const size_t start = (w - 1) * window + 1, end = (w + 2) * window + 1;
        double peak = 0;
        for (size_t i = start; i < end; ++i)
            peak = std::max(peak, difference(i));
        size_t first = start;
        while (difference(first) < peak / 3)
            ++first;
        onsets.push_back(double(first) / RecordRate);
        w += 150; // one note at a time
    }
    return onsets;
}

// Gaps in a recording between its first and last sound: runs of 2 ms or more of exact zeros,
// where the server found nothing of ours to play (an underrun). Returns their start times.
std::vector<double> Gaps(const std::vector<float>& samples)
{
    std::vector<double> gaps;
    size_t first = 0, last = samples.size();
    while (first < last && samples[first] == 0)
        ++first;
    while (last > first && samples[last - 1] == 0)
        --last;
    size_t run = 0;
    for (size_t i = first; i < last; ++i) {
        if (samples[i] == 0) {
            ++run;
            continue;
        }
        if (run >= RecordRate / 500)
            gaps.push_back(double(i - run) / RecordRate);
        run = 0;
    }
    return gaps;
}

const std::string TimGM6mb = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// The built-in synth as the program's MIDI output service, playing through a private sound
// server, for the life of a benchmark.
struct TSoundRig
{
    explicit TSoundRig(const std::string& soundFont)
        : Synth(OptionsFor(soundFont))
        , Previous(SetMidiOutService(&Synth))
    { }
    ~TSoundRig() { SetMidiOutService(Previous); }
    TSoundRig(const TSoundRig&) = delete;
    TSoundRig& operator=(const TSoundRig&) = delete;

    // Opens a guitar on the synth as the window does, and waits for the SoundFont.
    void OpenGuitar(TGuitar& guitar)
    {
        guitar.SetDeviceID(MidiMapper);
        guitar.Open();
        Synth.WaitForSoundFont();
    }

    static TBuiltinSynthOptions OptionsFor(const std::string& soundFont)
    {
        TBuiltinSynthOptions options;
        options.SoundFonts = { soundFont };
        return options;
    }

    TPrivatePulse Pulse; // first: the synth finds the server through it
    TBuiltinSynth Synth;
    TMidiOutService* Previous;
};

// A song plays through the window timer, the guitar and the synth into the sound server while
// the window thread is now and then busy for up to 30 ms; the recording gives every note's real
// start. Reports the largest error of a note-to-note interval, the CPU while playing, and the
// server's latency for our stream.
void BM_SoundPlaysOnTheBeat(benchmark::State& state)
{
    TSoundRig rig(TimGM6mb);
    if (!rig.Pulse.Ready()) {
        state.SkipWithError("pulseaudio could not be started");
        return;
    }
    TPrivatePulse& pulse = rig.Pulse;
    TBuiltinSynth& synth = rig.Synth;
    for (auto _ : state) {
        TSong song;
        TGuitar guitar;
        guitar.FSong = &song;
        rig.OpenGuitar(guitar);
        // A wood block every 16 ticks (a quarter second) for 15 seconds: its sharp attack marks
        // the beat in the recording. The guitar plays a note between two beats.
        const int notes = 60, spacing = 16;
        for (int i = 0; i < notes; ++i)
            song.AddFret(
                spacing * (i + 1) + spacing / 2, uint16_t(1 + i % 2), uint16_t(i % 5), false);
        pulse.StartRecording();
        RunEventLoop(1000);

        TTimer timer;
        timer.SetInterval(1);
        std::mt19937 random(3);
        std::uniform_int_distribution<int> busy(0, 30);
        double latencyUs = -1;
        timer.OnTimer = [&] {
            ++guitar.FPosition;
            if (guitar.FPosition % spacing == 0)
                MidiOutService().ShortMsg(guitar.FHandle, PackShortMsg(MidiNoteOn | 9, 76, 127));
            guitar.PlayPosition();
            if (guitar.FPosition == spacing * 4)
                latencyUs = pulse.StreamLatencyUs();
            // A repaint or a screenshot keeps the window thread busy now and then.
            if (random() % 10 == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(busy(random)));
            if (guitar.FPosition >= spacing * (notes + 1))
                timer.SetEnabled(false);
        };
        const auto [cpu, seconds] = RunTimer(timer);
        RunEventLoop(500);
        const std::vector<float> recording = pulse.StopRecording();
        const std::vector<double> onsets = Onsets(recording);
        if (const char* keep = std::getenv("STRUMLET_BENCH_RECORDING")) {
            std::ofstream dump(keep, std::ios::binary);
            dump.write(reinterpret_cast<const char*>(recording.data()),
                std::streamsize(recording.size() * sizeof(float)));
        }

        // The largest interval error, and the largest over the intervals after the stream's start
        // with no gap in them.
        const std::vector<double> gaps = Gaps(recording);
        double worst = 0, worstWithoutGap = 0;
        for (size_t i = 1; i < onsets.size(); ++i) {
            const double error = std::fabs(onsets[i] - onsets[i - 1] - spacing / 64.0);
            worst = std::max(worst, error);
            // The first beat starts the stream; the interval after it shows the start, not the
            // beat.
            if (i > 1 && std::none_of(gaps.begin(), gaps.end(), [&](double gap) {
                    return gap > onsets[i - 1] - 0.05 && gap < onsets[i];
                }))
                worstWithoutGap = std::max(worstWithoutGap, error);
        }
        state.counters["notes_heard"] = double(onsets.size());
        state.counters["interval_error_max_ms"] = worst * 1000;
        state.counters["interval_error_max_steady_ms"] = worstWithoutGap * 1000;
        state.counters["underrun_gaps"] = double(gaps.size());
        state.counters["cpu_playing_pct"] = 100 * cpu / seconds;
        state.counters["server_latency_ms"] = latencyUs / 1000;
        state.counters["late_notes"] = synth.LateNotes();
        guitar.Close();
    }
}
BENCHMARK(BM_SoundPlaysOnTheBeat)->Iterations(1)->Unit(benchmark::kSecond);

// A song plays for 20 s through the window timer, the guitar and the synth into the sound server:
// eight notes a second going round the strings, plain or (state.range(0)) marked in turn with
// each technique, so six channels, pitch bends every tick along bends, slides and vibrato, and
// the muted and harmonics voices. Reports the process's CPU while playing, in percent of a core.
void BM_SoundSongCpu(benchmark::State& state)
{
    TSoundRig rig(TimGM6mb);
    if (!rig.Pulse.Ready()) {
        state.SkipWithError("pulseaudio could not be started");
        return;
    }
    const bool marked = state.range(0) != 0;
    for (auto _ : state) {
        TSong song;
        TGuitar guitar;
        guitar.FSong = &song;
        rig.OpenGuitar(guitar);
        const int notes = 20 * 8, spacing = 8;
        song.Strings = BenchSong(notes, spacing, marked);
        RunEventLoop(1000);

        TTimer timer;
        timer.SetInterval(1);
        const int32_t end = spacing * (notes + 1) + 128;
        timer.OnTimer = [&] {
            ++guitar.FPosition;
            guitar.PlayPosition();
            if (guitar.FPosition >= end)
                timer.SetEnabled(false);
        };
        const auto [cpu, seconds] = RunTimer(timer);
        state.counters["cpu_playing_pct"] = 100 * cpu / seconds;
        state.counters["seconds_played"] = seconds;
        state.counters["late_notes"] = rig.Synth.LateNotes();
        guitar.Close();
    }
}
BENCHMARK(BM_SoundSongCpu)
    ->ArgName("marked")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// Idle: the guitar open, a note played long ago, the event loop running, for 10 s.
void BM_SoundIdleCpu(benchmark::State& state)
{
    TSoundRig rig(TimGM6mb);
    if (!rig.Pulse.Ready()) {
        state.SkipWithError("pulseaudio could not be started");
        return;
    }
    TBuiltinSynth& synth = rig.Synth;
    for (auto _ : state) {
        TGuitar guitar;
        rig.OpenGuitar(guitar);
        guitar.PlayNote(1, 0);
        const bool startedOutput = synth.OutputRunning();
        RunEventLoop(9000); // the note dies away and the output comes to rest
        const double cpuStart = CpuSeconds();
        QElapsedTimer wall;
        wall.start();
        RunEventLoop(10'000);
        state.counters["cpu_idle_pct"]
            = 100 * (CpuSeconds() - cpuStart) / (double(wall.nsecsElapsed()) / 1e9);
        state.counters["output_started"] = startedOutput;
        state.counters["output_at_rest"] = !synth.OutputRunning();

        // Play to first sound, the output at rest: the first tick's deadline plus the latency,
        // provided the note made its frame (the stream started in time). The note also starts
        // the stream again; how long that took the window thread.
        TTimer timer;
        timer.SetInterval(1);
        int64_t firstDueNs = 0, restartNs = 0;
        const int lateBefore = synth.LateNotes();
        timer.OnTimer = [&] {
            firstDueNs = MessageDueNs();
            const int64_t start = MonotonicNs();
            guitar.PlayNote(1, 0);
            restartNs = MonotonicNs() - start;
            timer.SetEnabled(false);
        };
        const int64_t playNs = MonotonicNs();
        timer.SetEnabled(true);
        while (timer.Enabled())
            RunEventLoop(50);
        RunEventLoop(200);
        state.counters["play_to_first_tick_ms"] = double(firstDueNs - playNs) / 1e6;
        state.counters["output_restart_ms"] = double(restartNs) / 1e6;
        state.counters["first_note_late"] = synth.LateNotes() - lateBefore;
        state.counters["play_to_sound_ms"]
            = double(firstDueNs - playNs + TBuiltinSynthOptions {}.LatencyNs) / 1e6;
        guitar.Close();
    }
}
BENCHMARK(BM_SoundIdleCpu)->Iterations(1)->Unit(benchmark::kSecond);

// Memory with a large SoundFont (FluidR3_GM, 148 MB) and how soon it is ready for the first
// note; the file is named by STRUMLET_BENCH_SOUNDFONT (scripts/bench fetches it).
void BM_SoundLargeSoundFont(benchmark::State& state)
{
    const char* file = std::getenv("STRUMLET_BENCH_SOUNDFONT");
    if (!file || !fs::exists(file)) {
        state.SkipWithError("STRUMLET_BENCH_SOUNDFONT names no file");
        return;
    }
    TSoundRig rig(file);
    const double before = ResidentMb();
    for (auto _ : state) {
        TGuitar guitar;
        const int64_t start = MonotonicNs();
        rig.OpenGuitar(guitar);
        state.counters["ready_ms"] = double(MonotonicNs() - start) / 1e6;
        guitar.PlayNote(1, 0);
        RunEventLoop(8000);
        state.counters["rss_mb"] = ResidentMb();
        state.counters["rss_added_mb"] = ResidentMb() - before;
        guitar.Close();
    }
}
BENCHMARK(BM_SoundLargeSoundFont)->Iterations(1)->Unit(benchmark::kSecond);

}
