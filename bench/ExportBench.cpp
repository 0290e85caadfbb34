#include "BenchSong.h"
#include "MidiFile.h"
#include "MidiOut.h"
#include "SongExport.h"
#include "SoundFonts.h"
#include "TabText.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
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

// A child process's time and peak resident set, as its parent sees them once it has ended.
struct TChildRun
{
    double Seconds = 0;
    // Its processor time, user and system: steadier than Seconds on a busy machine.
    double CpuSeconds = 0;
    double PeakMB = 0;
    int Status = -1;
};

// Waits for the child pid, started at start.
TChildRun WaitForChild(pid_t pid, std::chrono::steady_clock::time_point start)
{
    TChildRun run;
    struct rusage usage
    { };
    if (wait4(pid, &run.Status, 0, &usage) != pid)
        return run;
    run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.PeakMB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    run.CpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    return run;
}

// Our WAV export in a process of its own, so that its peak is its alone.
TChildRun RunOurExport(const TSong& song, const std::string& soundFont, const std::string& out)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        int code = 1;
        try {
            ChooseSoundFont(soundFont);
            ExportSong(song, out, TExportKind::Wave, 100);
            code = 0;
        } catch (...) { }
        _exit(code);
    }
    return pid < 0 ? TChildRun {} : WaitForChild(pid, start);
}

// FluidSynth's own command-line renderer: fluidsynth -ni -F out soundFont midi, with its
// dynamic sample loading when dynamic.
TChildRun RunFluidSynth(
    const std::string& soundFont, const std::string& midi, const std::string& out, bool dynamic)
{
    std::vector<std::string> args { "fluidsynth", "-ni", "-q", "-F", out, soundFont, midi };
    if (dynamic)
        args.insert(args.begin() + 1, { "-o", "synth.dynamic-sample-loading=1" });
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, "fluidsynth", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? TChildRun {} : WaitForChild(pid, start);
}

// The WAV export of a dense 6.6-minute song (sixteen marked notes a second) with FluidR3_GM (from
// STRUMLET_BENCH_SOUNDFONT), side by side with FluidSynth's own renderer on the song's MIDI file
// and the same SoundFont, as it comes and with dynamic sample loading: each run's time and peak
// resident set, each in a process of its own.
void BM_ExportWaveAgainstFluidSynth(benchmark::State& state)
{
    const char* soundFont = std::getenv("STRUMLET_BENCH_SOUNDFONT");
    if (!soundFont || !std::filesystem::exists(soundFont)) {
        state.SkipWithError("STRUMLET_BENCH_SOUNDFONT does not name a SoundFont");
        return;
    }
    if (std::system("fluidsynth --version >/dev/null 2>&1") != 0) {
        state.SkipWithError("needs fluidsynth (the Debian package of that name)");
        return;
    }
    constexpr double Minutes = 6.6;
    TSong song;
    song.Strings = BenchSong(static_cast<int>(Minutes * 60 * 16), 4, true);
    namespace fs = std::filesystem;
    const fs::path folder
        = fs::temp_directory_path() / ("strumlet-bench-render-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const std::string midi = (folder / "song.mid").string();
    ExportSong(song, midi, TExportKind::Midi, 100);
    TChildRun ours;
    TChildRun theirs;
    TChildRun theirsDynamic;
    for (auto _ : state) {
        ours = RunOurExport(song, soundFont, (folder / "ours.wav").string());
        theirs = RunFluidSynth(soundFont, midi, (folder / "theirs.wav").string(), false);
        theirsDynamic = RunFluidSynth(soundFont, midi, (folder / "theirs.wav").string(), true);
    }
    const auto seconds = static_cast<double>(fs::file_size(folder / "ours.wav")) / (44100.0 * 4);
    fs::remove_all(folder);
    if (ours.Status != 0 || theirs.Status != 0 || theirsDynamic.Status != 0) {
        state.SkipWithError("a render failed");
        return;
    }
    state.counters["song_s"] = seconds;
    state.counters["ours_s"] = ours.Seconds;
    state.counters["ours_cpu_s"] = ours.CpuSeconds;
    state.counters["ours_peak_MB"] = ours.PeakMB;
    state.counters["fluidsynth_s"] = theirs.Seconds;
    state.counters["fluidsynth_cpu_s"] = theirs.CpuSeconds;
    state.counters["fluidsynth_peak_MB"] = theirs.PeakMB;
    state.counters["fluidsynth_dynamic_s"] = theirsDynamic.Seconds;
    state.counters["fluidsynth_dynamic_cpu_s"] = theirsDynamic.CpuSeconds;
    state.counters["fluidsynth_dynamic_peak_MB"] = theirsDynamic.PeakMB;
}
BENCHMARK(BM_ExportWaveAgainstFluidSynth)->Iterations(1)->Unit(benchmark::kSecond);

}
