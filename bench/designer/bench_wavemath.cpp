// SPDX-License-Identifier: GPL-3.0-or-later
// The wave mathematics beside the window's own `process` in the same run: the spectrum of what
// the DDS loop plays for one frequency, the harmonic mix and a formula made into a table,
// band-limiting, every tool once, and a harmonic slider moved in the tool window.
#include "designer/wave/Formula.h"
#include "designer/wave/Harmonics.h"
#include "designer/wave/Playback.h"
#include "designer/window/PlaybackView.h"
#include "designer/raster/Presets.h"
#include "designer/document/TableDocument.h"
#include "designer/files/TableFiles.h"
#include "designer/window/ToolCommands.h"
#include "designer/window/ToolWindow.h"
#include "designer/wave/WaveTools.h"
#include "designer/window/uMain.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSlider>
#include <benchmark/benchmark.h>
#include <chrono>
#include <random>
#include <string_view>

namespace {

// A preset by caption, or "noise": random values, whose spectrum has the most lines of all.
tabulor::WaveTable preset(const char* caption) {
    if (std::string_view(caption) == "noise") {
        std::mt19937 rng(1);
        tabulor::WaveTable t{};
        for (auto& v : t)
            v = std::uint8_t(rng() & 0xff);
        return t;
    }
    return tabulor::presetValues(*tabulor::findPreset(caption));
}

// The baseline: the window's `process` on the ECG preset, chart and memo included.
void BM_WaveProcessBaseline(benchmark::State& state) {
    tabulor::TForm1 form;
    form.preset(tabulor::findPreset("ECG")->code);
    for (auto _ : state)
        form.process();
}

struct SpectrumCase {
    const char* label;
    const char* preset;
    double freq;
    int bits;
    tabulor::SpectrumMethod method;
};

// The defaults (1.6 MHz, 24 bits) unless a row says otherwise. ECG has the most lines above
// -80 dBc of the presets; 123457 Hz is an odd word with a period of 2^24 samples.
const SpectrumCase kSpectrumCases[] = {
    {"SIN, 1 kHz", "SIN", 1000, 24, tabulor::SpectrumMethod::Auto},
    {"ECG, 1 kHz", "ECG", 1000, 24, tabulor::SpectrumMethod::Auto},
    {"SQR, 123457 Hz", "SQR", 123457, 24, tabulor::SpectrumMethod::Auto},
    {"ECG, 123457 Hz", "ECG", 123457, 24, tabulor::SpectrumMethod::Auto},
    {"random table, 1 kHz (the most lines)", "noise", 1000, 24, tabulor::SpectrumMethod::Auto},
    {"ECG, 16 bits, FFT of one 65536-sample period (the closed form's cross-check)", "ECG",
     12345 * 1.6e6 / 65536, 16, tabulor::SpectrumMethod::OnePeriodFft},
};

void BM_Spectrum(benchmark::State& state) {
    const SpectrumCase& c = kSpectrumCases[state.range(0)];
    const tabulor::WaveTable table = preset(c.preset);
    const tabulor::DdsSetup setup{c.freq, tabulor::kDefaultSampleRate, c.bits};
    size_t lines = 0;
    for (auto _ : state) {
        const tabulor::Spectrum s =
            tabulor::spectrum(table, setup, tabulor::kReportFloorDbc, c.method);
        lines = s.lines.size();
        benchmark::DoNotOptimize(s.lines.data());
    }
    state.counters["lines"] = double(lines);
    state.SetLabel(c.label);
}

// The playback view showing a table anew: the produced frequency, the DAC's wave and the ideal
// one into their chart, the spectrum on the worker and back into its chart. Against the baseline
// it tells what the view adds on top of the spectrum itself (BM_Spectrum, same table).
void BM_PlaybackViewUpdate(benchmark::State& state) {
    const char* caption = state.range(0) == 0 ? "SIN" : "noise";
    tabulor::TableDocument document(platform::clYellow, platform::clBlack);
    document.applyTable(preset(caption), QStringLiteral("table"));
    tabulor::PlaybackView view(&document);
    QEventLoop shown;
    QObject::connect(&view, &tabulor::PlaybackView::updated, &shown, [&] {
        if (!view.computing())
            shown.quit();
    });
    shown.exec(); // the first showing, which the view schedules itself
    for (auto _ : state) {
        view.refresh();
        shown.exec();
    }
    state.SetLabel(state.range(0) == 0 ? "SIN, 1 kHz" : "random table, 1 kHz");
}

// A slider move recomputes the whole mix: sixteen harmonics, every one non-zero.
void BM_HarmonicMix(benchmark::State& state) {
    tabulor::HarmonicMix mix{};
    for (int h = 0; h < tabulor::kHarmonicCount; ++h)
        mix[size_t(h)] = {1.0 / (h + 1), 10.0 * h};
    for (auto _ : state) {
        mix[0].amplitude += 1e-9; // a new value each time, as from a slider
        const tabulor::WaveTable t = tabulor::harmonicTable(mix);
        benchmark::DoNotOptimize(t.data());
    }
}

void BM_Formula(benchmark::State& state) {
    const QString text = QStringLiteral(
        "y = clamp(sin(2*pi*x) + 0.3*sin(6*pi*x)^3 - exp(-x)*cos(4*pi*x), -1, 1) * abs(x - 0.5)");
    for (auto _ : state) {
        const tabulor::FormulaTable t =
            tabulor::formulaTable(text, tabulor::FormulaScale::Normalised);
        benchmark::DoNotOptimize(t.table.data());
    }
}

void BM_BandLimited(benchmark::State& state) {
    const tabulor::WaveTable table = preset("SQR");
    for (auto _ : state) {
        const tabulor::WaveTable t = tabulor::bandLimited(table, tabulor::DdsSetup{50000});
        benchmark::DoNotOptimize(t.data());
    }
}

void BM_EveryToolOnce(benchmark::State& state) {
    tabulor::WaveTable t = preset("ECG");
    for (auto _ : state)
        for (const tabulor::WaveTool& tool : tabulor::waveTools()) {
            t = tool.apply(t, tool.defaultArgument);
            benchmark::DoNotOptimize(t.data());
        }
}

} // namespace

// The same `process` on the window as a slider move finds it: shown, the tool window open, so
// that the chart and memo it replaces are laid out and painted. Arg(1) also the repaints.
void BM_ProcessShown(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    tabulor::TForm1 form;
    form.show();
    form.toolCommands()->open(tabulor::ToolWindow::HarmonicsPage);
    QCoreApplication::processEvents();
    const bool repaint = state.range(0) != 0;
    int i = 0;
    for (auto _ : state) {
        // A new table each time, painted untimed, as the slider's own would be.
        form.preset(i++ % 2 ? tabulor::findPreset("ECG")->code : tabulor::findPreset("SIN")->code);
        QCoreApplication::processEvents();
        const auto t0 = Clock::now();
        form.process();
        if (repaint)
            QCoreApplication::processEvents();
        const auto t1 = Clock::now();
        if (!repaint)
            QCoreApplication::processEvents();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    state.SetLabel(repaint ? "process, then the repaints it queued" : "process until outputs hold");
}

// A harmonic slider held down and moved one step: the mix made a table, painted, processed, and
// the chart and memo replaced; with Arg(1) also the repaints it queued. Each move gives a new
// table.
void BM_HarmonicSliderMove(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    tabulor::TForm1 form;
    form.show();
    tabulor::ToolWindow* tools = form.toolCommands()->open(tabulor::ToolWindow::HarmonicsPage);
    QCoreApplication::processEvents();
    QSlider* slider = tools->harmonics[2].amplitude;
    slider->setSliderDown(true);
    const bool repaint = state.range(0) != 0;
    int i = 0;
    for (auto _ : state) {
        const int value = 1 + (i++ % 99);
        const auto t0 = Clock::now();
        slider->setValue(value);
        if (repaint)
            QCoreApplication::processEvents();
        const auto t1 = Clock::now();
        if (!repaint)
            QCoreApplication::processEvents();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    slider->setSliderDown(false);
    state.SetLabel(repaint ? "move, then the repaints it queued" : "move until outputs hold");
}

BENCHMARK(BM_WaveProcessBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Spectrum)
    ->DenseRange(0, int(std::size(kSpectrumCases)) - 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlaybackViewUpdate)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HarmonicMix)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Formula)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BandLimited)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EveryToolOnce)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProcessShown)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HarmonicSliderMove)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
