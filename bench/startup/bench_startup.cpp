// Start-up to first paint and peak resident memory of each program's window against a bare Qt
// Widgets window, each in a fresh process, all in the same run. A bare window that shows a line of
// text stands beside it: the first text a process draws loads the font configuration, which
// costs more than everything else in a small window.
//
// Each is measured twice: on the offscreen platform, and on a real X server (the DISPLAY the
// benchmark runs under, Xvfb in ./run bench), where the first paint comes once the window is
// mapped and exposed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

std::string g_dir; // where the probes are

// This process's environment with the probe's platform in place of ours.
std::vector<std::string> probeEnvironment(const char* platform) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("QT_QPA_PLATFORM=", 0) != 0)
            env.emplace_back(*e);
    env.push_back(std::string("QT_QPA_PLATFORM=") + platform);
    return env;
}

void startup(benchmark::State& state, const char* which, const char* platform) {
    if (std::string(platform) == "xcb" && !std::getenv("DISPLAY")) {
        state.SkipWithError("no X server: DISPLAY is not set");
        return;
    }
    std::vector<std::string> envStrings = probeEnvironment(platform);
    std::vector<char*> env;
    for (std::string& e : envStrings)
        env.push_back(e.data());
    env.push_back(nullptr);
    long peakKb = 0;
    for (auto _ : state) {
        int fds[2];
        if (::pipe(fds) != 0) {
            state.SkipWithError("pipe failed");
            return;
        }
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&fa, fds[0]);
        std::string probe = g_dir + "startup_probe_" + which;
        char* args[] = {probe.data(), nullptr};
        const auto t0 = std::chrono::steady_clock::now();
        pid_t pid = 0;
        const int rc = posix_spawn(&pid, probe.c_str(), &fa, nullptr, args, env.data());
        posix_spawn_file_actions_destroy(&fa);
        ::close(fds[1]);
        if (rc != 0) {
            ::close(fds[0]);
            state.SkipWithError("cannot start the probe");
            return;
        }
        char c = 0;
        const bool shown = ::read(fds[0], &c, 1) == 1;
        const auto t1 = std::chrono::steady_clock::now();
        ::close(fds[0]);
        int status = 0;
        rusage ru{};
        ::wait4(pid, &status, 0, &ru);
        if (!shown || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the probe did not show its window");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        peakKb = std::max(peakKb, ru.ru_maxrss);
    }
    state.counters["peak_rss_kb"] = static_cast<double>(peakKb);
}

} // namespace

#define STARTUP(name, which, platform)                                                             \
    BENCHMARK_CAPTURE(startup, name, which, platform)                                              \
        ->UseManualTime()                                                                          \
        ->Unit(benchmark::kMillisecond)                                                            \
        ->Iterations(15)
STARTUP(bare, "bare", "offscreen");
STARTUP(label, "label", "offscreen");
STARTUP(tabulor, "tabulor", "offscreen");
STARTUP(kestrune, "kestrune", "offscreen");
STARTUP(x11_label, "label", "xcb");
STARTUP(x11_tabulor, "tabulor", "xcb");
STARTUP(x11_kestrune, "kestrune", "xcb");

int main(int argc, char** argv) {
    // The probe sits beside this program.
    std::string self = argv[0];
    g_dir = self.substr(0, self.find_last_of('/') + 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
