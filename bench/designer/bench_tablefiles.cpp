// SPDX-License-Identifier: GPL-3.0-or-later
// Table files beside the window's own `process` in the same run: reading each format and painting
// what it holds onto the raster (the part of an open before `process`), writing each format
// through its temporary file (the part of a save after `process`), and the memory one undo step
// takes.
#include "designer/document/TableDocument.h"
#include "designer/files/BankHeader.h"
#include "designer/files/TableFiles.h"
#include "designer/raster/Presets.h"
#include "designer/raster/RasterBits.h"
#include "designer/window/uMain.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <map>
#include <new>
#include <optional>

using platform::clBlack;
using platform::clYellow;

// Every allocation of the program is counted, so a step's memory is what the heap gave it.
namespace {
std::atomic<long long> g_allocated{0};
}

void* operator new(std::size_t n) {
    g_allocated += static_cast<long long>(n);
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

const tabulor::TableFormat& formatAt(int i) {
    return tabulor::tableFormats()[static_cast<size_t>(i)];
}

tabulor::TableFileSource ecgSource() {
    tabulor::TableFileContent content;
    content.table = tabulor::presetValues(*tabulor::findPreset("ECG"));
    return tabulor::extractContent(content, QStringLiteral("ecg.png"));
}

// The baseline: the window's `process` on the ECG preset, chart and memo included.
void BM_Process(benchmark::State& state) {
    tabulor::TForm1 form;
    form.preset(tabulor::findPreset("ECG")->code);
    for (auto _ : state)
        form.process();
}

void BM_Open(benchmark::State& state) {
    const tabulor::TableFormat& format = formatAt(static_cast<int>(state.range(0)));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ecg.") + format.extensions.first());
    tabulor::writeTableFile(path, ecgSource());
    platform::Canvas raster(QSize(256, 256));
    for (auto _ : state) {
        const tabulor::TableReadResult read = tabulor::readTableFile(path);
        if (!read.error.isEmpty()) {
            state.SkipWithError(qPrintable(read.error));
            break;
        }
        if (read.content.drawing)
            read.content.drawing->paint(raster, clYellow, clBlack);
        else
            tabulor::paintTable(raster, *read.content.table, clYellow, clBlack);
        benchmark::DoNotOptimize(raster.image().constBits());
    }
    state.SetLabel(format.extensions.first().toStdString());
}

void BM_Export(benchmark::State& state) {
    const tabulor::TableFormat& format = formatAt(static_cast<int>(state.range(0)));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ecg.") + format.extensions.first());
    const tabulor::TableFileSource source = ecgSource();
    for (auto _ : state) {
        const QString error = tabulor::writeTableFile(path, source);
        if (!error.isEmpty()) {
            state.SkipWithError(qPrintable(error));
            break;
        }
    }
    state.SetLabel(format.extensions.first().toStdString());
}

// Heap bytes per recorded step, averaged over a full history; the time is that of one record
// including the packing of the raster to one bit per pixel and the step's first redo, which
// paints it (Auto Process off: the scan is BM_Process's).
void BM_UndoStep(benchmark::State& state) {
    platform::Canvas raster(QSize(256, 256));
    tabulor::paintTable(raster, ecgSource().table, clYellow, clBlack);
    const tabulor::RasterBits ecg = tabulor::RasterBits::fromCanvas(raster, clYellow);
    const tabulor::RasterBits blank;
    double perStep = 0;
    for (auto _ : state) {
        state.PauseTiming();
        tabulor::TableDocument document(clYellow, clBlack);
        document.setAutoProcess(false);
        const long long before = g_allocated.load();
        state.ResumeTiming();
        for (int i = 0; i < tabulor::TableDocument::kUndoLimit; ++i)
            document.undoStack()->push(
                new tabulor::DrawingStep(&document, 0, i % 2 ? blank : ecg, false, {}));
        state.PauseTiming();
        perStep = double(g_allocated.load() - before) / tabulor::TableDocument::kUndoLimit;
        state.ResumeTiming();
    }
    state.counters["bytes_per_step"] = perStep;
    state.SetItemsProcessed(state.iterations() * tabulor::TableDocument::kUndoLimit);
}

// A bank of five preset tables, as Tabulor's New bank makes it.
std::vector<tabulor::BankEntry> fivePresets() {
    std::vector<tabulor::BankEntry> tables;
    const QStringList names = tabulor::bankTableNames();
    for (int i = 0; i < names.size(); ++i)
        tables.push_back({names[i], tabulor::presetValues(tabulor::presets()[size_t(i)])});
    return tables;
}

// Putting the next table of a bank of five on the raster: its drawing painted, its table and
// history taken up, the window's chart and memo shown anew.
void BM_BankSwitch(benchmark::State& state) {
    tabulor::TForm1 form;
    std::vector<tabulor::TableDocument::NamedTable> tables;
    for (const tabulor::BankEntry& e : fivePresets())
        tables.push_back({e.name, e.table});
    form.document()->openBank(tables, {}, 0);
    int next = 0;
    for (auto _ : state) {
        next = (next + 1) % 5;
        form.document()->setCurrentTable(next);
    }
}

// A five-table header written in `dir` as New bank writes it and read back as a save needs it;
// nothing, and the benchmark skipped, when that fails.
std::optional<tabulor::TableSource> bankFile(benchmark::State& state, const QTemporaryDir& dir,
                                             const std::vector<tabulor::BankEntry>& five) {
    const QString path = dir.filePath(QStringLiteral("user_waves.h"));
    if (const QString error = tabulor::writeBankHeader(path, five); !error.isEmpty()) {
        state.SkipWithError(qPrintable(error));
        return std::nullopt;
    }
    return tabulor::readTableFile(path).content.source;
}

// Tables 1 and 3 swapped or back, so that every round of a save rewrites numbers.
std::map<int, tabulor::WaveTable> twoChanged(const std::vector<tabulor::BankEntry>& five,
                                             bool swapped) {
    return {{1, swapped ? five[3].table : five[1].table},
            {3, swapped ? five[1].table : five[3].table}};
}

// Ctrl+S of a five-table header with two tables changed: the file read again, both tables'
// changed numbers rewritten, one write through a temporary file.
void BM_BankSave(benchmark::State& state) {
    QTemporaryDir dir;
    const std::vector<tabulor::BankEntry> five = fivePresets();
    const std::optional<tabulor::TableSource> source = bankFile(state, dir, five);
    if (!source)
        return;
    int round = 0;
    for (auto _ : state) {
        const QString error = tabulor::writeTablesInPlace(*source, twoChanged(five, ++round % 2));
        if (!error.isEmpty()) {
            state.SkipWithError(qPrintable(error));
            break;
        }
    }
}

// The same save with the two tables renamed too, back and forth: the names checked against every
// word of the file and written in the same write.
void BM_BankSaveRenamed(benchmark::State& state) {
    QTemporaryDir dir;
    const std::vector<tabulor::BankEntry> five = fivePresets();
    std::optional<tabulor::TableSource> source = bankFile(state, dir, five);
    if (!source)
        return;
    int round = 0;
    for (auto _ : state) {
        const bool swapped = ++round % 2;
        const std::map<int, QString> names{{1, swapped ? QStringLiteral("lead") : five[1].name},
                                           {3, swapped ? QStringLiteral("bass") : five[3].name}};
        const QString error =
            tabulor::writeTablesInPlace(*source, twoChanged(five, swapped), names);
        if (!error.isEmpty()) {
            state.SkipWithError(qPrintable(error));
            break;
        }
        // As the window does after a save: the file's names are the new ones.
        for (const auto& [index, name] : names)
            source->tables[size_t(index)].name = name;
    }
}

} // namespace

BENCHMARK(BM_BankSwitch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BankSave)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BankSaveRenamed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Process)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Open)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Export)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UndoStep)->Unit(benchmark::kMicrosecond);
