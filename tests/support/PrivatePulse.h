#pragma once

// A PulseAudio daemon of our own with a null sink, for the tests and benchmarks that need a real
// sound server (never the desktop's): its socket, runtime and state live in a temporary folder,
// and PULSE_SERVER points this process at it while the object lives. The sink's monitor can be
// recorded to find when each sound really played.

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

class TPrivatePulse
{
public:
    static constexpr int RecordRate = 44100;

    // Starts the daemon (see Ready).
    TPrivatePulse()
    {
        namespace fs = std::filesystem;
        Dir = fs::temp_directory_path() / ("strumlet-pulse-" + std::to_string(getpid()));
        fs::create_directories(Dir);
        Socket = (Dir / "native").string();
        std::ofstream config(Dir / "private.pa");
        config << "load-module module-null-sink sink_name=private\n"
               << "load-module module-native-protocol-unix auth-anonymous=1 socket=" << Socket
               << "\nset-default-sink private\n";
        config.close();
        setenv("PULSE_RUNTIME_PATH", Dir.c_str(), 1);
        setenv("PULSE_STATE_PATH", Dir.c_str(), 1);
        setenv("PULSE_SERVER", ("unix:" + Socket).c_str(), 1);
        Start();
    }
    ~TPrivatePulse()
    {
        Stop();
        unsetenv("PULSE_SERVER");
        unsetenv("PULSE_RUNTIME_PATH");
        unsetenv("PULSE_STATE_PATH");
        std::error_code ignored;
        std::filesystem::remove_all(Dir, ignored);
    }
    TPrivatePulse(const TPrivatePulse&) = delete;
    TPrivatePulse& operator=(const TPrivatePulse&) = delete;

    // True when pulseaudio is installed (tests skip without it).
    static bool Installed() { return std::system("command -v pulseaudio >/dev/null 2>&1") == 0; }

    // Starts the daemon (again); true once it takes connections. It runs at real-time priority,
    // as a desktop's sound server does.
    bool Start()
    {
        std::error_code ignored;
        std::filesystem::remove(Socket, ignored);
        Daemon
            = Spawn({ "chrt", "-f", "40", "pulseaudio", "-n", "-F", (Dir / "private.pa").string(),
                "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "--disallow-exit",
                "--log-target=stderr", "--log-level=0", "--realtime=yes", "--high-priority=yes" });
        for (int i = 0; i < 250 && !std::filesystem::exists(Socket); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return Ready();
    }
    // Ends the daemon, as when the desktop's sound server goes away.
    void Stop()
    {
        End(Daemon);
        Daemon = 0;
    }
    bool Ready() const { return Daemon > 0 && std::filesystem::exists(Socket); }
    // Stops the daemon in its tracks and lets it go on: a server that takes connections but
    // does not answer.
    void Freeze() { kill(Daemon, SIGSTOP); }
    void Thaw() { kill(Daemon, SIGCONT); }

    // Starts recording the sink into a file of mono float samples.
    void StartRecording()
    {
        Recorder = Spawn({ "chrt", "-f", "40", "parec", "-d", "private.monitor", "--raw",
            "--format=float32le", "--rate=" + std::to_string(RecordRate), "--channels=1",
            "--latency-msec=20", (Dir / "record.raw").string() });
    }
    std::vector<float> StopRecording()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        End(Recorder);
        Recorder = 0;
        std::ifstream file(Dir / "record.raw", std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(file)), {});
        std::vector<float> samples(bytes.size() / sizeof(float));
        std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
        return samples;
    }
    // What the server says about the latency of the streams playing, in microseconds (buffer and
    // sink), or -1.
    double StreamLatencyUs() const
    {
        const std::string out = (Dir / "inputs.txt").string();
        const std::string command = "pactl list sink-inputs > " + out + " 2>/dev/null";
        if (std::system(command.c_str()) != 0)
            return -1;
        std::ifstream file(out);
        std::string line;
        double total = 0;
        while (std::getline(file, line))
            for (const char* key : { "Buffer Latency:", "Sink Latency:" })
                if (auto at = line.find(key); at != std::string::npos)
                    total += std::atof(line.c_str() + at + std::strlen(key));
        return total;
    }

private:
    static pid_t Spawn(const std::vector<std::string>& arguments)
    {
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            return 0;
        return pid;
    }
    static void End(pid_t pid)
    {
        if (pid <= 0)
            return;
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
    }

    std::filesystem::path Dir;
    std::string Socket;
    pid_t Daemon = 0;
    pid_t Recorder = 0;
};
