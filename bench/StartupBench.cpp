#include "PrivatePulse.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Start-up of the built program against a bare Qt Widgets window (bare/BareWindow.cpp), launched
// in turns, headless: the time from exec until the window has first been painted (both programs
// say "shown" then, with STRUMLET_SHOWN_HOOK set), and the resident memory once the program is
// idle.

namespace {

using Clock = std::chrono::steady_clock;

// Launches per program for the start-up times; their median counts.
constexpr int Launches = 15;
// A program counts as idle once it has used no processor time for this long.
constexpr auto IdleTime = std::chrono::milliseconds(1000);
constexpr auto IdleLimit = std::chrono::seconds(30);

// A launched program whose standard output is read until it says its window is shown.
class TLaunch
{
public:
    TLaunch(const std::vector<std::string>& arguments, const std::vector<std::string>& setEnv)
    {
        std::vector<std::string> environment;
        for (char** variable = environ; *variable; ++variable)
            environment.emplace_back(*variable);
        for (const std::string& variable : setEnv) {
            const std::string name = variable.substr(0, variable.find('=') + 1);
            std::erase_if(
                environment, [&name](const std::string& kept) { return kept.rfind(name, 0) == 0; });
            environment.push_back(variable);
        }
        std::vector<char*> argv, envp;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        for (std::string& variable : environment)
            envp.push_back(variable.data());
        envp.push_back(nullptr);

        int out[2];
        if (pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        Start = Clock::now();
        if (posix_spawn(&Pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            Pid = 0;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        Output = out[0];
    }
    ~TLaunch()
    {
        if (Pid > 0) {
            kill(Pid, SIGKILL);
            waitpid(Pid, nullptr, 0);
        }
        if (Output >= 0)
            close(Output);
    }
    TLaunch(const TLaunch&) = delete;
    TLaunch& operator=(const TLaunch&) = delete;

    // Milliseconds from exec until the window was shown; negative when it never said so.
    double WaitUntilShown()
    {
        std::string said;
        char c = 0;
        while (said.find("shown\n") == std::string::npos && read(Output, &c, 1) == 1)
            said += c;
        if (said.find("shown\n") == std::string::npos)
            return -1;
        return std::chrono::duration<double, std::milli>(Clock::now() - Start).count();
    }

    // The resident set in MB once the program has been idle for IdleTime; negative if it never
    // came to rest.
    double RestingMB() const
    {
        const auto end = Clock::now() + IdleLimit;
        long used = -1;
        auto quietSince = Clock::now();
        while (Clock::now() < end) {
            const long now = ProcessorTicks();
            if (now != used) {
                used = now;
                quietSince = Clock::now();
            } else if (Clock::now() - quietSince >= IdleTime) {
                return ResidentMB();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return -1;
    }

private:
    // User and system time the process has used, in clock ticks.
    long ProcessorTicks() const
    {
        std::ifstream file("/proc/" + std::to_string(Pid) + "/stat");
        std::string stat((std::istreambuf_iterator<char>(file)), {});
        // The fields after the command's name, which is in parentheses.
        std::istringstream fields(stat.substr(stat.rfind(')') + 2));
        std::string field;
        long utime = 0, stime = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i) {
            if (i == 14)
                utime = std::atol(field.c_str());
            if (i == 15)
                stime = std::atol(field.c_str());
        }
        return utime + stime;
    }
    double ResidentMB() const
    {
        std::ifstream file("/proc/" + std::to_string(Pid) + "/status");
        std::string line;
        while (std::getline(file, line))
            if (line.rfind("VmRSS:", 0) == 0)
                return std::atof(line.c_str() + 6) / 1024;
        return -1;
    }

    pid_t Pid = 0;
    int Output = -1;
    Clock::time_point Start;
};

double Median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Headless, with the hook, and with no sound server: PULSE_SERVER names a socket that is not
// there (ALSA's PulseAudio plugin reads it too).
std::vector<std::string> HeadlessEnvironment()
{
    return { "QT_QPA_PLATFORM=offscreen", "STRUMLET_SHOWN_HOOK=1",
        "PULSE_SERVER=unix:/nonexistent/strumlet-bench-no-server" };
}

// Both programs launched in turns: the median time to a shown window of each, their ratio, and
// the resident set of each at rest.
void BM_StartupAgainstBareQtWindow(benchmark::State& state)
{
    const std::vector<std::string> programs = { STRUMLET_PROGRAM, BARE_WINDOW_PROGRAM };
    std::vector<double> shown[2];
    double resting[2] = { -1, -1 };
    for (auto _ : state) {
        for (int launch = 0; launch < Launches; ++launch) {
            for (size_t p = 0; p < programs.size(); ++p) {
                TLaunch program({ programs[p] }, HeadlessEnvironment());
                const double ms = program.WaitUntilShown();
                if (ms < 0) {
                    state.SkipWithError(("no window from " + programs[p]).c_str());
                    return;
                }
                shown[p].push_back(ms);
                if (launch == 0)
                    resting[p] = program.RestingMB();
            }
        }
    }
    const double program = Median(shown[0]), bare = Median(shown[1]);
    state.counters["strumlet_shown_ms"] = program;
    state.counters["bare_qt_shown_ms"] = bare;
    state.counters["shown_ratio"] = program / bare;
    state.counters["strumlet_rest_rss_MB"] = resting[0];
    state.counters["bare_qt_rest_rss_MB"] = resting[1];
}
BENCHMARK(BM_StartupAgainstBareQtWindow)->Iterations(1)->Unit(benchmark::kMillisecond);

// The program at rest with a large SoundFont (FluidR3_GM, from STRUMLET_BENCH_SOUNDFONT) as the
// desktop's default and a sound server there: the default SoundFont's folder is replaced, for
// the program alone, by one where default-GM.sf2 is that file (a mount namespace of its own).
void BM_RestingMemoryWithLargeSoundFontAndServer(benchmark::State& state)
{
    const char* soundFont = std::getenv("STRUMLET_BENCH_SOUNDFONT");
    if (!soundFont || !std::filesystem::exists(soundFont)) {
        state.SkipWithError("STRUMLET_BENCH_SOUNDFONT does not name a SoundFont");
        return;
    }
    if (!TPrivatePulse::Installed() || std::system("unshare -rm true 2>/dev/null") != 0) {
        state.SkipWithError("needs pulseaudio and unshare");
        return;
    }
    namespace fs = std::filesystem;
    const fs::path folder
        = fs::temp_directory_path() / ("strumlet-bench-sf2-" + std::to_string(getpid()));
    fs::create_directories(folder);
    fs::create_symlink(fs::absolute(soundFont), folder / "default-GM.sf2");
    TPrivatePulse pulse;
    double resting = -1;
    for (auto _ : state) {
        std::vector<std::string> environment = HeadlessEnvironment();
        environment.pop_back(); // the private server's PULSE_SERVER stays
        TLaunch program({ "/usr/bin/unshare", "-rm", "/bin/sh", "-c",
                            "mount --bind \"$0\" /usr/share/sounds/sf2 && exec \"$1\"",
                            folder.string(), STRUMLET_PROGRAM },
            environment);
        if (program.WaitUntilShown() < 0) {
            state.SkipWithError("no window");
            break;
        }
        resting = program.RestingMB();
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    state.counters["strumlet_rest_rss_MB"] = resting;
}
BENCHMARK(BM_RestingMemoryWithLargeSoundFontAndServer)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}
