// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A firmware's header of several tables, as the file tests and the window tests edit it in place.

#include "tests/designer/TableFileCases.h"

#include <QByteArray>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>

namespace tablecases {

// A table's values spelled `0xAB` (or `$ab`), `perLine` to a line, each line ending in `eol`.
inline QByteArray hexLines(const tabulor::WaveTable& t, const char* prefix, bool upper, int perLine,
                           const QByteArray& eol, const QByteArray& indent = "    ") {
    QByteArray out;
    for (int x = 0; x < 256; ++x) {
        if (x % perLine == 0)
            out += indent;
        QByteArray digits = QByteArray::number(t[size_t(x)], 16).rightJustified(2, '0');
        out += prefix + (upper ? digits.toUpper() : digits);
        if (x % perLine == perLine - 1)
            out += (x == 255 ? QByteArray() : QByteArray(",")) + eol;
        else
            out += ", ";
    }
    return out;
}

inline QByteArray decimalLines(const tabulor::WaveTable& t, const QByteArray& eol) {
    QByteArray out;
    for (const QString& line : tabulor::tableLines(t))
        out += line.toUtf8() + eol;
    return out;
}

// A firmware's waveform header as people write them: a guard, defines, comments, a string with
// braces, and five tables in three spellings, one of them with comments among its numbers.
inline QByteArray firmwareHeader(const QByteArray& eol, const char* third = "SAW") {
    QByteArray h = "/* waves.h: the generator's waveforms */" + eol + "#ifndef WAVES_H" + eol +
                   "#define WAVES_H" + eol + "#include <avr/pgmspace.h>" + eol +
                   "#define WAVE_COUNT 5" + eol + eol + "// one period of a sine" + eol +
                   "const uint8_t sine[256] PROGMEM = {" + eol +
                   decimalLines(presetValues("SIN"), eol) + "};" + eol +
                   "const uint8_t triangle[256] PROGMEM = {" + eol +
                   decimalLines(presetValues("TRIANGLE"), eol) + "};" + eol +
                   "/* the third: hex, eight a line, a note among the numbers */" + eol +
                   "const uint8_t saw[256] PROGMEM = {" + eol;
    QByteArray saw = hexLines(presetValues(third), "0x", true, 8, eol);
    saw.insert(saw.indexOf(eol), " /* 0xFF..0xF8 { } */");
    h += saw + "};" + eol + "static const uint8_t PROGMEM sqr[] =" + eol + "{" + eol +
         hexLines(presetValues("SQR"), "0x", false, 16, eol, "\t") + "};" + eol +
         "const char names[] PROGMEM = \"sine { triangle, saw } sqr ecg\";" + eol +
         "const uint8_t ecg[256] PROGMEM = {" + decimalLines(presetValues("ECG"), eol) + "};" +
         eol + "#endif" + eol;
    return h;
}

// Every number of a file made one letter: two files alike but for their numbers are equal.
inline QByteArray numbersMasked(const QByteArray& bytes) {
    static const QRegularExpression number(QStringLiteral(R"((0[xX]|\$)?[0-9A-Fa-f]+\b)"));
    return QString::fromLatin1(bytes).replace(number, QStringLiteral("N")).toLatin1();
}

// A firmware's main.c that reads every table of firmwareHeader() from flash.
inline QByteArray firmwareMain() {
    return "#include \"waves.h\"\n"
           "volatile uint8_t out;\n"
           "int main(void) {\n"
           "    for (uint16_t i = 0; i < 256; ++i)\n"
           "        out = pgm_read_byte(&sine[i]) + pgm_read_byte(&triangle[i]) +\n"
           "              pgm_read_byte(&saw[i]) + pgm_read_byte(&sqr[i]) +\n"
           "              pgm_read_byte(&ecg[i]) + pgm_read_byte(&names[i % 8]) + WAVE_COUNT;\n"
           "    return 0;\n"
           "}\n";
}

// Builds `main.c` in `folder` for the generator's AVR; the compiler's complaint, empty when it
// built, or null when there is no compiler here.
inline QString avrBuildError(const QString& folder) {
    const QString gcc = QStandardPaths::findExecutable(QStringLiteral("avr-gcc"));
    if (gcc.isEmpty())
        return {};
    QProcess cc;
    cc.setWorkingDirectory(folder);
    cc.start(gcc,
             {QStringLiteral("-mmcu=atmega8"), QStringLiteral("-Os"), QStringLiteral("-std=c99"),
              QStringLiteral("-Wall"), QStringLiteral("-Wextra"), QStringLiteral("-Werror"),
              QStringLiteral("main.c"), QStringLiteral("-o"), QStringLiteral("a.elf")});
    if (!cc.waitForFinished(60000))
        return QStringLiteral("avr-gcc did not finish");
    if (cc.exitStatus() != QProcess::NormalExit || cc.exitCode() != 0)
        return QStringLiteral("avr-gcc: ") + QString::fromLocal8Bit(cc.readAllStandardError());
    return QStringLiteral("");
}

} // namespace tablecases
