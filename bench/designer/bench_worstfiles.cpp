// SPDX-License-Identifier: GPL-3.0-or-later
// Hostile source files at their format's size cap, read (or refused) beside the window's own
// `process` in the same run: each reader must stay linear in the file's size.
#include "designer/files/TableFiles.h"
#include "designer/raster/Presets.h"
#include "designer/window/uMain.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr qsizetype kMiB = 1024 * 1024;

QByteArray tableText(const char* lead) {
    const tabulor::WaveTable t = tabulor::presetValues(*tabulor::findPreset("ECG"));
    QByteArray out;
    for (int x = 0; x < 256; ++x)
        out += (x % 16 == 0 ? QByteArray(lead) : QByteArray(", ")) +
               QByteArray::number(t[size_t(x)]) + (x % 16 == 15 ? ",\n" : "");
    return out;
}

// `unit` repeated to fill `size` bytes with `tail` at the end.
QByteArray filled(const QByteArray& unit, qsizetype size, const QByteArray& tail) {
    QByteArray out;
    out.reserve(size);
    while (out.size() + unit.size() + tail.size() <= size)
        out += unit;
    return out + tail;
}

struct Case {
    const char* label;
    const char* extension;
    QByteArray (*bytes)();
};

const Case kCases[] = {
    {"asm: 3 million empty lines before the table", "asm",
     [] { return QByteArray(3000000, '\n') + "wave:\n" + tableText("    .db "); }},
    {"asm: a .db line joined by backslashes over 4 MiB", "asm",
     [] { return filled("\\\n", 4 * kMiB - 64, {}).prepend("wave: .db 1, "); }},
    {"asm: a label on every line", "asm", [] { return filled("a:\n", 4 * kMiB, {}); }},
    {"asm: a one-number table on every line", "asm",
     [] { return filled("a: .db 1\n", 4 * kMiB, {}); }},
    {"asm: one comment line of 4 MiB", "asm",
     [] { return filled("; .db 1, 2, 3", 4 * kMiB, "\nw:\n" + tableText("    .db ")); }},
    {"h: 4 MiB of { before the table", "h",
     [] {
         return filled("{", 4 * kMiB - 4096,
                       "\nconst unsigned char w[256] = {\n" + tableText("    ") + "};\n");
     }},
    {"h: an empty initializer on every line", "h", [] { return filled("a={};\n", 4 * kMiB, {}); }},
    {"h: = { with no } after it", "h", [] { return filled("a = {", 4 * kMiB, {}); }},
    {"h: an unterminated comment", "h", [] { return filled("/* {", 4 * kMiB, {}); }},
    {"h: an unterminated string on each line", "h",
     [] { return filled("\"{ = {\n", 4 * kMiB, {}); }},
    {"h: a name of 4 MiB", "h",
     [] { return filled("a", 4 * kMiB - 4096, "[256] = {\n" + tableText("    ") + "};\n"); }},
    {"txt: 1 MiB of numbers", "txt", [] { return filled("1,", kMiB, {}); }},
};

// The baseline: the window's `process` on the ECG preset, chart and memo included.
void BM_WorstFileProcess(benchmark::State& state) {
    tabulor::TForm1 form;
    form.preset(tabulor::findPreset("ECG")->code);
    for (auto _ : state)
        form.process();
}

void BM_WorstFile(benchmark::State& state) {
    const Case& c = kCases[state.range(0)];
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("worst.") + QLatin1String(c.extension));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(c.bytes()) < 0) {
            state.SkipWithError("cannot write the file");
            return;
        }
    }
    for (auto _ : state) {
        const tabulor::TableReadResult read = tabulor::readTableFile(path);
        benchmark::DoNotOptimize(read.error.size());
    }
    state.SetLabel(c.label);
}

// Every table of a header of as many arrays as a file may list, each read on its own, as
// `tabulor --list` and the bank read them: once through the file, not once per table.
void BM_WorstFileEveryTable(benchmark::State& state) {
    const tabulor::TableFormat* format = tabulor::formatForFile(QStringLiteral("many.h"));
    QByteArray bytes;
    for (int i = 0; i < 65536; ++i)
        bytes += "const unsigned char t" + QByteArray::number(i) + "[3] = {1, 2, 3};\n";
    for (auto _ : state) {
        const auto values = tabulor::readEveryTable(bytes, format->list(bytes));
        benchmark::DoNotOptimize(values.size());
    }
    state.SetLabel("h: 65536 arrays of 3 numbers, every one read");
}

} // namespace

BENCHMARK(BM_WorstFileEveryTable)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WorstFileProcess)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorstFile)
    ->DenseRange(0, int(std::size(kCases)) - 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
