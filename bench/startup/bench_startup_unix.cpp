// Start-up to first paint and peak resident memory of each program's window against a bare Qt
// Widgets window, each in a fresh process, all in the same run. A bare window that shows a line of
// text stands beside it: the first text a process draws loads the font configuration, which
// costs more than everything else in a small window. Each program runs once more without its
// layout's fonts (no data folder holds Wine's Tahoma, and tools/no-layout-fonts.conf rejects
// Tahoma, Segoe UI and Carlito), as on a machine without them: its start-up with and without them,
// in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

std::string g_dir; // where the probes are

// The font configuration without the layout's fonts.
std::string g_noLayoutFonts = "FONTCONFIG_FILE=" DDSGEN_NO_LAYOUT_FONTS;

// This process's environment; without the layout's fonts when `noLayoutFonts` is set.
std::vector<char*> probeEnvironment(bool noLayoutFonts) {
    static std::string home = "XDG_DATA_HOME=/nonexistent";
    static std::string dirs = "XDG_DATA_DIRS=/nonexistent";
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) {
        const std::string_view v(*e);
        if (noLayoutFonts && (v.starts_with("XDG_DATA_HOME=") || v.starts_with("XDG_DATA_DIRS=") ||
                              v.starts_with("FONTCONFIG_FILE=")))
            continue;
        env.push_back(*e);
    }
    if (noLayoutFonts) {
        env.push_back(home.data());
        env.push_back(dirs.data());
        env.push_back(g_noLayoutFonts.data());
    }
    env.push_back(nullptr);
    return env;
}

void startup(benchmark::State& state, const char* which, bool noLayoutFonts = false) {
    std::vector<char*> env = probeEnvironment(noLayoutFonts);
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

BENCHMARK_CAPTURE(startup, bare, "bare")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15);
BENCHMARK_CAPTURE(startup, label, "label")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15);
BENCHMARK_CAPTURE(startup, tabulor, "tabulor")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15);
BENCHMARK_CAPTURE(startup, kestrune, "kestrune")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15);
BENCHMARK_CAPTURE(startup, tabulor_without_layout_fonts, "tabulor", true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15);
BENCHMARK_CAPTURE(startup, kestrune_without_layout_fonts, "kestrune", true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15);

int main(int argc, char** argv) {
    // The probe sits beside this program.
    std::string self = argv[0];
    g_dir = self.substr(0, self.find_last_of('/') + 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
