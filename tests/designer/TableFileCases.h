// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Damaged table files, each with the message its reader gives, shared by the file tests and the
// window tests (which also check that a failed open changes nothing).

#include "designer/raster/Presets.h"
#include "designer/files/TableFiles.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

namespace tablecases {

// The messages quote the system's own words for a failed open, which differ between systems
// ("No such file or directory", "File not found."): these are they.
inline QString missingFileText() {
    QTemporaryDir dir;
    // The folder is new and empty, so the open must fail; were it to succeed, the result would be
    // an empty string.
    QFile file(dir.filePath(QStringLiteral("gone.txt")));
    return file.open(QIODevice::ReadOnly) ? QString() : file.errorString();
}
inline QString missingFolderWriteText() {
    QTemporaryDir dir;
    // QSaveFile does not create missing folders, so the open fails on the path and not on the
    // file.
    QSaveFile file(dir.filePath(QStringLiteral("no/such/wave.h")));
    return file.open(QIODevice::WriteOnly) ? QString() : file.errorString();
}

// A whole file's bytes, or none when it cannot be read.
inline QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // True only when the write took every byte. An existing file is truncated by the open.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The table of the preset whose button reads `caption`.
inline tabulor::WaveTable presetValues(const char* caption) {
    // The caption must be that of an existing preset, as the result of findPreset is dereferenced
    // unchecked.
    return tabulor::presetValues(*tabulor::findPreset(caption));
}

// The damaged rows rely on this layout: 16 lines of 16 numbers falling from 255 to 0, so the
// second line starts with 239 and the last ends in ",0".
inline QStringList sawLines() {
    return tabulor::tableLines(presetValues("SAW"));
}

inline QByteArray joined(const QStringList& lines) {
    // The last line gets its newline too, so text appended after it starts a line of its own.
    return lines.join(u'\n').toUtf8() + '\n';
}

// A WAV file: RIFF header, a 16-byte format chunk and a data chunk that claims `claimed` bytes
// (-1: the size of `samples`).
inline QByteArray wav(quint16 tag, quint16 channels, quint16 bits, const QByteArray& samples,
                      qint64 claimed = -1) {
    // The format chunk in little-endian order: tag at 0, channels at 2, sample rate at 4, bytes a
    // second at 8, bytes a frame at 12, bits a sample at 14. Mono 8-bit gives 44100 bytes a second
    // and 1 byte a frame.
    QByteArray fmt(16, '\0');
    qToLittleEndian<quint16>(tag, fmt.data());
    qToLittleEndian<quint16>(channels, fmt.data() + 2);
    qToLittleEndian<quint32>(44100, fmt.data() + 4);
    qToLittleEndian<quint32>(44100u * channels * bits / 8, fmt.data() + 8);
    qToLittleEndian<quint16>(quint16(channels * bits / 8), fmt.data() + 12);
    qToLittleEndian<quint16>(bits, fmt.data() + 14);
    QByteArray size(4, '\0');
    // Only this size can be made to lie; the RIFF size below is taken from the bytes really there.
    qToLittleEndian<quint32>(quint32(claimed < 0 ? samples.size() : claimed), size.data());
    // The length 4 is given because the literal holds NULs; it is 16, the size of the format
    // chunk.
    QByteArray body = "WAVEfmt " + QByteArray("\x10\0\0\0", 4) + fmt + "data" + size + samples;
    QByteArray riff(4, '\0');
    // Counts all that follows the size field, "WAVE" included: 36 bytes plus the samples, so 292
    // for 256 of them.
    qToLittleEndian<quint32>(quint32(body.size()), riff.data());
    return "RIFF" + riff + body;
}

inline QByteArray png(const QImage& image) {
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    image.save(&b, "PNG");
    return out;
}

// Columns: the file's name, its bytes (null: no file at all), the message.
inline void addDamagedFiles() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");

    QStringList lines = sawLines();
    lines[6].replace(0, 3, QStringLiteral("312"));
    QTest::newRow("text: a value above 255 names its line")
        << "wave.txt" << joined(lines) << "wave.txt: line 7: 312 is more than 255";
    lines = sawLines();
    // Cuts the closing ",0", leaving 255 values.
    lines[15].chop(2);
    QTest::newRow("text: one value short")
        << "wave.txt" << joined(lines) << "wave.txt: 255 values, 256 needed";
    QTest::newRow("text: one value too many") << "wave.txt" << joined(sawLines()) + "7\n"
                                              << "wave.txt: 257 values, 256 needed";
    lines = sawLines();
    lines[2] += QStringLiteral(" abc");
    QTest::newRow("text: a word among the numbers")
        << "wave.txt" << joined(lines) << "wave.txt: line 3: \"abc\" is not a number";
    lines = sawLines();
    // Only the final 0 matches, as no other number on the line from 15 to 0 starts with that
    // digit.
    lines[15].replace(QStringLiteral(",0"), QStringLiteral(",-1"));
    QTest::newRow("text: a negative value")
        << "wave.csv" << joined(lines) << "wave.csv: line 16: -1 is less than 0";
    lines = sawLines();
    // Without a comma the line is one long word. The message shows its first 24 characters, six
    // numbers with their semicolons.
    lines[0].replace(u',', u';');
    QTest::newRow("text: semicolons do not separate")
        << "wave.csv" << joined(lines)
        << "wave.csv: line 1: \"255;254;253;252;251;250;…\" is not a number";
    // File content in a message: control characters and invalid bytes escaped, never raw.
    QTest::newRow("text: a NUL inside a number") << "wave.txt"
                                                 << QByteArray("1\0"
                                                               "2, 3\n",
                                                               6)
                                                 << "wave.txt: line 1: \"1\\x002\" is not a number";
    // The byte order mark is invalid UTF-8 and each digit is followed by a NUL; the word ends at
    // the comma. The literal is split so that a 5 after \0 is not read as part of an octal escape.
    QTest::newRow("text: UTF-16")
        << "wave.txt"
        << QByteArray("\xFF\xFE"
                      "2\0"
                      "5\0"
                      "5\0"
                      ",\0",
                      10)
        << "wave.txt: line 1: \"\\xff\\xfe2\\x005\\x005\\x00\" is not a number";
    // The space ends the word, so the 4 after it is not quoted.
    QTest::newRow("text: a terminal's title and clear-screen sequences")
        << "wave.txt" << QByteArray("1, 2,\n\x1b]0;owned\x07\x1b[2J 4\n")
        << "wave.txt: line 2: \"\\x1b]0;owned\\x07\\x1b[2J\" is not a number";
    // The cut counts source characters: 24 bytes are shown, though each takes four characters as
    // an escape.
    QTest::newRow("text: a long run of garbage is cut")
        << "wave.txt" << QByteArray(5000, '\x01')
        << "wave.txt: line 1: \"" + QString("\\x01").repeated(24) + "…\" is not a number";
    // The file's own name is escaped in the message as well.
    QTest::newRow("text: a name with a line break")
        << "two\nlines.txt" << QByteArray("") << "two\\x0alines.txt: 0 values, 256 needed";
    // An empty array that is not null: the file exists and holds nothing, unlike the missing file
    // in the last row.
    QTest::newRow("text: empty file")
        << "wave.txt" << QByteArray("") << "wave.txt: 0 values, 256 needed";

    const QByteArray header = "#include <avr/pgmspace.h>\n/* { a comment is no table } */\n"
                              "const uint8_t wave[256] PROGMEM = {\n" +
                              joined(sawLines()) + "};\n";
    QTest::newRow("header: no braces")
        << "wave.h" << joined(sawLines()) << "wave.h: no { … } holding the table";
    QByteArray h = header;
    h.replace("\n239,", "\n0x1FF,");
    QTest::newRow("header: hex value above 255 on its line")
        << "wave.h" << h << "wave.h: line 5: 0x1FF is more than 255";
    h = header;
    h.replace(",0\n};", "\n};");
    QTest::newRow("header: one value short") << "wave.h" << h << "wave.h: 255 values, 256 needed";

    // The .dw line holds numbers but does not count as table data.
    QTest::newRow("assembler: no .db lines")
        << "wave.inc" << QByteArray("; nothing here\nwave:\n    .dw 1,2\n")
        << "wave.inc: no .db or .byte lines";
    // $100 is 256, the first value too large. The row also needs .DB in capitals and the trailing
    // comment to be understood.
    QTest::newRow("assembler: $100 is above 255")
        << "wave.asm" << QByteArray("wave:\n  .db 1,2\n  .DB 3, $100 ; comment\n")
        << "wave.asm: line 3: $100 is more than 255";

    // This row and the next sit one byte either side of the 256 needed.
    QTest::newRow("raw: 255 bytes")
        << "wave.bin" << QByteArray(255, 'x') << "wave.bin: 255 bytes, 256 needed";
    QTest::newRow("raw: 257 bytes")
        << "wave.bin" << QByteArray(257, 'x')
        << "wave.bin: 257 bytes, more than a raw bytes file can need (256 at most)";

    QTest::newRow("wav: no RIFF header")
        << "wave.wav" << QByteArray(300, '\0') << "wave.wav: not a WAV file (no RIFF WAVE header)";
    QTest::newRow("wav: data cut short")
        << "wave.wav" << wav(1, 1, 8, QByteArray(100, 'x'), 256)
        << "wave.wav: truncated: the data chunk holds 100 of its 256 bytes";
    // 1024 bytes are 256 samples of 4 bytes, so only the format is wrong. The next two rows keep
    // 256 frames likewise: 768 is 256 × 3, 1536 is 256 × 6.
    QTest::newRow("wav: float samples are not PCM")
        << "wave.wav" << wav(3, 1, 32, QByteArray(1024, '\0')) << "wave.wav: not PCM (format 3)";
    QTest::newRow("wav: 24-bit samples") << "wave.wav" << wav(1, 1, 24, QByteArray(768, '\0'))
                                         << "wave.wav: 24-bit samples, 8 or 16 bits needed";
    QTest::newRow("wav: six channels") << "wave.wav" << wav(1, 6, 8, QByteArray(1536, '\0'))
                                       << "wave.wav: 6 channels, mono or stereo needed";
    QByteArray oddChunk = wav(1, 1, 8, QByteArray(256, 'x'));
    // Offset 12 is just after "WAVE", ahead of the format chunk. The new chunk claims 65535 bytes,
    // far more than the file has left.
    oddChunk.insert(12, QByteArray("\x1b[2J\xff\xff\0\0", 8));
    QTest::newRow("wav: a chunk name of control characters")
        << "wave.wav" << oddChunk << "wave.wav: truncated in the \"\\x1b[2J\" chunk";
    // With no samples the last 8 bytes are the data chunk's name and size, so the file ends after
    // the format chunk.
    QTest::newRow("wav: no data chunk")
        << "wave.wav" << wav(1, 1, 8, QByteArray()).chopped(8) << "wave.wav: no \"data\" chunk";
    QTest::newRow("wav: no samples")
        << "wave.wav" << wav(1, 1, 8, QByteArray()) << "wave.wav: no samples";

    QImage wrongSize(300, 200, QImage::Format_RGB32);
    wrongSize.fill(Qt::black);
    QTest::newRow("png: 300 × 200 pixels")
        << "wave.png" << png(wrongSize)
        << "wave.png: the image is 300 × 200 pixels, 256 × 256 needed";
    QTest::newRow("png: not an image")
        << "wave.png" << QByteArray("hello") << "wave.png: not a readable PNG image";
    QImage square(256, 256, QImage::Format_RGB32);
    square.fill(Qt::black);
    const QByteArray whole = png(square);
    // The first half still opens with the PNG signature, so the damage lies in what follows it.
    QTest::newRow("png: cut short")
        << "wave.png" << whole.left(whole.size() / 2) << "wave.png: not a readable PNG image";

    // The content is a valid table, so the extension alone causes the refusal.
    QTest::newRow("unknown extension")
        << "wave.xyz" << joined(sawLines())
        << "wave.xyz: unknown type of file; known are .h, .inc, .asm, .txt, .csv, .bin, .wav, .png";
    // The null array means no file is made, and the message ends in the system's own words.
    QTest::newRow("missing file") << "gone.txt" << QByteArray()
                                  << "gone.txt: cannot be read: " + missingFileText();
}

} // namespace tablecases
