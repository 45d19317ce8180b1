// SPDX-License-Identifier: GPL-3.0-or-later
// The generator's firmware in the emulator: emulated seconds per wall second while it plays
// (with every DAC sample kept, as the tests keep them, and with none kept, as the virtual
// generator runs it), and the flash the firmware takes.
#include "generator/FirmwareEmulator.h"
#include "panel/Frame.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using generator::FirmwareEmulator;

std::string elfPath() {
    const char* env = std::getenv("DDSGEN_FIRMWARE_ELF");
    return env && *env ? env : DDSGEN_FIRMWARE_ELF;
}

// A firmware playing SAW at 12345 Hz, past the frame that started it.
std::unique_ptr<FirmwareEmulator> playing(bool keepSamples) {
    auto e = std::make_unique<FirmwareEmulator>(elfPath());
    e->keepSamples(keepSamples);
    const std::uint64_t leadEnd =
        e->sendAll({kestrune::kLeadByte}, FirmwareEmulator::cyclesOfMs(1));
    const kestrune::FrameData d = kestrune::frameData(kestrune::kRunning, 2, 12345);
    const std::uint64_t end = e->sendAll(
        {d.begin(), d.end()}, leadEnd + FirmwareEmulator::cyclesOfMs(kestrune::kFramePauseMs));
    e->runUntil(end + FirmwareEmulator::cyclesOfMs(10));
    return e;
}

// Each iteration emulates 100 ms; the counter is emulated seconds per wall second.
void BM_EmulationSpeed(benchmark::State& state) {
    std::unique_ptr<FirmwareEmulator> e;
    try {
        e = playing(state.range(0) != 0);
    } catch (const generator::EmulatorError& err) {
        state.SkipWithError(err.what());
        return;
    }
    const std::uint64_t step = FirmwareEmulator::cyclesOfMs(100);
    for (auto _ : state) {
        e->runFor(step);
        e->takeSamples();
    }
    state.counters["emulated_s_per_s"] =
        benchmark::Counter(double(state.iterations()) * 0.1, benchmark::Counter::kIsRate);
    state.SetLabel(state.range(0) ? "every sample kept" : "no sample kept");
}
BENCHMARK(BM_EmulationSpeed)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

// Loading the .elf into a fresh ATmega8; the counter is the flash image's size.
void BM_FlashUsed(benchmark::State& state) {
    std::uint32_t flash = 0;
    for (auto _ : state) {
        try {
            FirmwareEmulator e(elfPath());
            flash = e.flashUsed();
        } catch (const generator::EmulatorError& err) {
            state.SkipWithError(err.what());
            return;
        }
    }
    state.counters["flash_bytes"] = flash;
}
BENCHMARK(BM_FlashUsed)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
