// SPDX-License-Identifier: GPL-3.0-or-later
// The column scan next to one plain read of every pixel of the same raster, and a mouse release
// with Auto Process ticked until the chart and the memo hold the new table.
#include "designer/window/Controls.h"
#include "designer/raster/Extraction.h"
#include "designer/raster/Presets.h"
#include "designer/window/uMain.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <benchmark/benchmark.h>
#include <chrono>
#include <random>

using platform::Canvas;
using platform::clBlack;
using platform::clYellow;
using Clock = std::chrono::steady_clock;

namespace {

enum RasterKind { Blank, Preset, Random };

Canvas makeRaster(int kind) {
    Canvas c(QSize(256, 256));
    c.setBrushColor(clBlack);
    c.fillRect(c.clipRect());
    if (kind == Preset) {
        const tabulor::PresetTable& ecg = tabulor::findPreset("ECG")->rows;
        for (int x = 0; x < 256; ++x)
            c.setPixel(x, ecg[size_t(x)], clYellow);
    } else if (kind == Random) {
        // Half the pixels in the pen colour: nearly every column has much to thin.
        std::mt19937 rng(12345);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                if (rng() & 1u)
                    c.setPixel(x, y, clYellow);
    }
    c.takeDirty();
    return c;
}

void setLabel(benchmark::State& state) {
    static const char* const names[] = {"blank", "preset", "random"};
    state.SetLabel(names[state.range(0)]);
}

double seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// Reads every pixel once, row by row straight off the image's scan lines.
void BM_BaselineReadEveryPixel(benchmark::State& state) {
    const Canvas raster = makeRaster(int(state.range(0)));
    const QImage& image = raster.image();
    const QRgb background = platform::toRgb32(clBlack);
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const int w = image.width();
        const int h = image.height();
        int others = 0;
        for (int y = 0; y < h; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < w; ++x)
                others += line[x] != background;
        }
        benchmark::DoNotOptimize(others);
        state.SetIterationTime(seconds(t0, Clock::now()));
    }
    setLabel(state);
}

void BM_Scan(benchmark::State& state) {
    const Canvas pristine = makeRaster(int(state.range(0)));
    for (auto _ : state) {
        // Each run starts from the unthinned raster; the copy is not timed.
        Canvas raster = pristine;
        raster.setPixel(0, 0, raster.pixel(0, 0));
        const auto t0 = Clock::now();
        std::vector<tabulor::Entry> entries = tabulor::scanColumns(raster, clYellow, clBlack);
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(entries.data());
        state.SetIterationTime(seconds(t0, t1));
    }
    setLabel(state);
}

void send(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent e(type, p, w->mapToGlobal(p), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// A left stroke is drawn untimed; the release, which ends in process, is timed. The stroke
// changes each time so the release always has a new table to publish.
void BM_ReleaseToOutputs(benchmark::State& state) {
    tabulor::TForm1 form;
    form.show();
    QCoreApplication::processEvents();
    // The controls by their object names, as the user's input reaches them.
    auto* raster = form.findChild<tabulor::RasterView*>(QStringLiteral("Image1"));
    auto* memo = form.findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
    auto* chart = form.findChild<QChartView*>(QStringLiteral("Chart1"));
    QLineSeries* series =
        chart ? chart->chart()->findChild<QLineSeries*>(QStringLiteral("Series1")) : nullptr;
    if (!raster || !memo || !series) {
        state.SkipWithError("a control is missing");
        return;
    }
    const bool paint = state.range(0) != 0;
    int i = 0;
    for (auto _ : state) {
        const int y = 20 + (i++ % 200);
        send(raster, QEvent::MouseButtonPress, {0, y}, Qt::LeftButton, Qt::LeftButton);
        send(raster, QEvent::MouseMove, {128, 255 - y}, Qt::NoButton, Qt::LeftButton);
        send(raster, QEvent::MouseMove, {255, y}, Qt::NoButton, Qt::LeftButton);
        const auto t0 = Clock::now();
        send(raster, QEvent::MouseButtonRelease, {255, y}, Qt::LeftButton, Qt::NoButton);
        if (paint)
            QCoreApplication::processEvents();
        const auto t1 = Clock::now();
        if (series->count() != 256 || memo->blockCount() != 16) {
            state.SkipWithError("outputs not updated");
            break;
        }
        if (!paint)
            QCoreApplication::processEvents();
        state.SetIterationTime(seconds(t0, t1));
    }
    state.SetLabel(paint ? "release, then the repaints it queued" : "release until outputs hold");
}

} // namespace

BENCHMARK(BM_BaselineReadEveryPixel)
    ->DenseRange(Blank, Random)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Scan)->DenseRange(Blank, Random)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReleaseToOutputs)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);
