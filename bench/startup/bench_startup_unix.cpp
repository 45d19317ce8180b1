// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up to first paint and peak resident memory of each program's window against a bare Qt
// Widgets window, each in a fresh process, all in the same run. A bare window that shows a line of
// text stands beside it: the first text a process draws loads the font configuration, which
// costs more than everything else in a small window.
//
// Each is measured twice: on the offscreen platform, and on a real X server (the DISPLAY the
// benchmark runs under, Xvfb in ./run bench), where the first paint comes once the window is
// mapped and exposed. Each program runs once more offscreen without its layout's fonts (no data
// folder holds Wine's Tahoma, and tools/no-layout-fonts.conf rejects Tahoma, Segoe UI and
// Carlito), as on a machine without them: its start-up with and without them, in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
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

// This process's environment with the probe's platform in place of ours; without the layout's
// fonts when `noLayoutFonts` is set.
std::vector<std::string> probeEnvironment(const char* platform, bool noLayoutFonts) {
    std::vector<std::string> replaced{"QT_QPA_PLATFORM="};
    if (noLayoutFonts)
        replaced.insert(replaced.end(), {"XDG_DATA_HOME=", "XDG_DATA_DIRS=", "FONTCONFIG_FILE="});
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::none_of(replaced.begin(), replaced.end(),
                         [e](const std::string& r) { return std::string(*e).rfind(r, 0) == 0; }))
            env.emplace_back(*e);
    env.push_back(std::string("QT_QPA_PLATFORM=") + platform);
    if (noLayoutFonts) {
        env.emplace_back("XDG_DATA_HOME=/nonexistent");
        env.emplace_back("XDG_DATA_DIRS=/nonexistent");
        env.emplace_back("FONTCONFIG_FILE=" DDSGEN_NO_LAYOUT_FONTS);
    }
    return env;
}

// A null-terminated environment for posix_spawn, kept alive with its strings.
struct Environment {
    std::vector<std::string> strings;
    std::vector<char*> pointers;
    explicit Environment(const char* platform, bool noLayoutFonts = false)
        : strings(probeEnvironment(platform, noLayoutFonts)) {
        for (std::string& e : strings)
            pointers.push_back(e.data());
        pointers.push_back(nullptr);
    }
};

// Starts one probe and waits for its window's first paint. Returns the seconds that took, or a
// negative number when the probe did not show its window; `peakKb` takes its peak memory.
double launch(const char* which, const Environment& env, long& peakKb) {
    int fds[2];
    if (::pipe(fds) != 0)
        return -1;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    std::string probe = g_dir + "startup_probe_" + which;
    char* args[] = {probe.data(), nullptr};
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, probe.c_str(), &fa, nullptr, args, env.pointers.data());
    posix_spawn_file_actions_destroy(&fa);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        return -1;
    }
    char c = 0;
    const bool shown = ::read(fds[0], &c, 1) == 1;
    const auto t1 = std::chrono::steady_clock::now();
    ::close(fds[0]);
    int status = 0;
    rusage ru{};
    ::wait4(pid, &status, 0, &ru);
    if (!shown || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    peakKb = std::max(peakKb, ru.ru_maxrss);
    return std::chrono::duration<double>(t1 - t0).count();
}

bool haveX(benchmark::State& state, const char* platform) {
    if (std::string(platform) == "xcb" && !std::getenv("DISPLAY")) {
        state.SkipWithError("no X server: DISPLAY is not set");
        return false;
    }
    return true;
}

void startup(benchmark::State& state, const char* which, const char* platform,
             bool noLayoutFonts = false) {
    if (!haveX(state, platform))
        return;
    const Environment env(platform, noLayoutFonts);
    long peakKb = 0;
    for (auto _ : state) {
        const double t = launch(which, env, peakKb);
        if (t < 0) {
            state.SkipWithError("the probe did not show its window");
            return;
        }
        state.SetIterationTime(t);
    }
    state.counters["peak_rss_kb"] = static_cast<double>(peakKb);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0 : (n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
}

// Side by side on X: each round starts the bare window with one label and both programs, in an
// order that turns from round to round, and takes each program's time over the label's of the
// same round. The load of a busy machine changes from second to second; within a round it weighs
// on the three alike.
void startupSideBySide(benchmark::State& state, const char* platform) {
    if (!haveX(state, platform))
        return;
    const Environment env(platform);
    const char* which[] = {"label", "tabulor", "kestrune"};
    std::vector<double> times[3], ratios[3];
    long peakKb = 0;
    int round = 0;
    for (auto _ : state) {
        double t[3];
        for (int k = 0; k < 3; ++k) {
            const int i = (round + k) % 3;
            t[i] = launch(which[i], env, peakKb);
            if (t[i] < 0) {
                state.SkipWithError("a probe did not show its window");
                return;
            }
        }
        ++round;
        for (int i = 0; i < 3; ++i) {
            times[i].push_back(t[i] * 1e3);
            ratios[i].push_back(t[i] / t[0]);
        }
        state.SetIterationTime(t[2]);
    }
    for (int i = 0; i < 3; ++i)
        state.counters[std::string(which[i]) + "_ms"] = median(times[i]);
    state.counters["tabulor_ratio"] = median(ratios[1]);
    state.counters["kestrune_ratio"] = median(ratios[2]);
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
BENCHMARK_CAPTURE(startup, tabulor_without_layout_fonts, "tabulor", "offscreen", true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15);
BENCHMARK_CAPTURE(startup, kestrune_without_layout_fonts, "kestrune", "offscreen", true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15);
BENCHMARK_CAPTURE(startupSideBySide, x11, "xcb")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(21);

int main(int argc, char** argv) {
    // The probe sits beside this program.
    std::string self = argv[0];
    g_dir = self.substr(0, self.find_last_of('/') + 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
