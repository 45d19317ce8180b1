// SPDX-License-Identifier: GPL-3.0-or-later
// The binary formats: raw bytes, single-cycle WAV and the drawing as PNG.
#include "designer/files/FormatParts.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace tabulor::formats {

// --- Raw bytes ---------------------------------------------------------------------------------

TableFileContent readRaw(const QByteArray& bytes) {
    if (bytes.size() != kValues)
        fail(QStringLiteral("%1 bytes, 256 needed").arg(bytes.size()));
    WaveTable t{};
    std::copy(bytes.begin(), bytes.end(), t.begin());
    TableFileContent content;
    content.table = t;
    return content;
}

QByteArray writeRaw(const TableFileSource& source, const QString&) {
    return QByteArray(reinterpret_cast<const char*>(source.table.data()), kValues);
}

namespace {

// --- WAV -------------------------------------------------------------------------------------

constexpr int kWavRate = 44100;

quint16 le16(const char* p) {
    return qFromLittleEndian<quint16>(p);
}
quint32 le32(const char* p) {
    return qFromLittleEndian<quint32>(p);
}

} // namespace

TableFileContent readWav(const QByteArray& bytes) {
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        fail(QStringLiteral("not a WAV file (no RIFF WAVE header)"));
    const char* fmt = nullptr;
    quint32 fmtSize = 0;
    qsizetype pos = 12;
    const char* data = nullptr;
    qsizetype dataSize = 0;
    while (pos + 8 <= bytes.size()) {
        const QByteArrayView id = QByteArrayView(bytes).sliced(pos, 4);
        const quint32 size = le32(bytes.constData() + pos + 4);
        const qsizetype body = pos + 8;
        const qsizetype present = bytes.size() - body;
        if (id == "data") {
            if (size > present)
                fail(QStringLiteral("truncated: the data chunk holds %1 of its %2 bytes")
                         .arg(present)
                         .arg(size));
            data = bytes.constData() + body;
            dataSize = size;
            break;
        }
        if (size > present)
            fail(QStringLiteral("truncated in the \"%1\" chunk").arg(shown(id)));
        if (id == "fmt ") {
            fmt = bytes.constData() + body;
            fmtSize = size;
        }
        pos = body + size + (size & 1);
    }
    if (!fmt)
        fail(QStringLiteral("no \"fmt \" chunk before the samples"));
    if (fmtSize < 16)
        fail(QStringLiteral("the \"fmt \" chunk is %1 bytes, at least 16 needed").arg(fmtSize));
    if (!data)
        fail(QStringLiteral("no \"data\" chunk"));
    quint16 tag = le16(fmt);
    // WAVE_FORMAT_EXTENSIBLE names the real format in the first two bytes of its sub-format.
    if (tag == 0xFFFE && fmtSize >= 40)
        tag = le16(fmt + 24);
    const quint16 channels = le16(fmt + 2);
    const quint16 bits = le16(fmt + 14);
    if (tag != 1)
        fail(QStringLiteral("not PCM (format %1)").arg(tag));
    if (channels != 1 && channels != 2)
        fail(QStringLiteral("%1 channels, mono or stereo needed").arg(channels));
    if (bits != 8 && bits != 16)
        fail(QStringLiteral("%1-bit samples, 8 or 16 bits needed").arg(bits));
    const int frame = channels * bits / 8;
    const qsizetype count = dataSize / frame;
    if (count == 0)
        fail(QStringLiteral("no samples"));

    // Each sample as an unsigned 8-bit value: 16-bit samples keep their upper byte.
    const auto sample = [&](qsizetype i) {
        const char* p = data + i * frame;
        return bits == 8 ? int(static_cast<std::uint8_t>(*p))
                         : (static_cast<qint16>(le16(p)) + 32768) >> 8;
    };
    TableFileContent content;
    WaveTable t{};
    if (count == kValues) {
        for (int x = 0; x < kValues; ++x)
            t[static_cast<size_t>(x)] = static_cast<std::uint8_t>(sample(x));
    } else {
        // One cycle: column x sits at x / 256 of the way round, and the sample after the last is
        // the first again. Rounded to nearest, ties to even.
        for (int x = 0; x < kValues; ++x) {
            const double at = double(x) * double(count) / kValues;
            const auto i = static_cast<qsizetype>(std::floor(at));
            const double f = at - double(i);
            const int a = sample(i);
            const int b = sample((i + 1) % count);
            const double v = std::nearbyint(a + (b - a) * f);
            t[static_cast<size_t>(x)] = static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
        }
        content.source.note = QStringLiteral("%1 samples resampled to 256").arg(count);
    }
    content.table = t;
    // Only a file this program would write back byte for byte may be overwritten: anything else
    // (more samples, 16 bits, a second channel, another rate, other chunks) would be lost.
    TableFileSource same;
    same.table = t;
    content.source.save = writeWav(same, {}) == bytes ? SaveMode::Rewrite : SaveMode::SaveAs;
    return content;
}

QByteArray writeWav(const TableFileSource& source, const QString&) {
    QByteArray out(44 + kValues, '\0');
    char* p = out.data();
    const auto put32 = [&](int at, quint32 v) { qToLittleEndian<quint32>(v, p + at); };
    const auto put16 = [&](int at, quint16 v) { qToLittleEndian<quint16>(v, p + at); };
    std::memcpy(p, "RIFF", 4);
    put32(4, 36 + kValues);
    std::memcpy(p + 8, "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);        // PCM
    put16(22, 1);        // mono
    put32(24, kWavRate); // a label only: one cycle has no rate of its own
    put32(28, kWavRate); // bytes per second
    put16(32, 1);        // bytes per frame
    put16(34, 8);        // bits per sample, unsigned
    std::memcpy(p + 36, "data", 4);
    put32(40, kValues);
    std::memcpy(p + 44, source.table.data(), kValues);
    return out;
}

// --- PNG ---------------------------------------------------------------------------------------

TableFileContent readPng(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "PNG");
    // The size comes from the header: an image of another size is refused before it is decoded
    // (a small file may claim a huge image).
    const QSize size = reader.size();
    if (!size.isValid())
        fail(QStringLiteral("not a readable PNG image"));
    if (size.width() != RasterBits::kSide || size.height() != RasterBits::kSide)
        fail(QStringLiteral("the image is %1 × %2 pixels, 256 × 256 needed")
                 .arg(size.width())
                 .arg(size.height()));
    QImage image;
    if (!reader.read(&image) || image.size() != size)
        fail(QStringLiteral("not a readable PNG image"));
    image = image.convertToFormat(QImage::Format_ARGB32);
    const auto argb = [&](int x, int y) {
        return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
    };
    const QRgb pen = platform::toRgb32(kFilePen) & 0x00FFFFFFu;
    const QRgb brush = platform::toRgb32(kFileBrush) & 0x00FFFFFFu;
    RasterBits bits;
    // A drawing of the designer's own two opaque colours is kept whole when written back.
    bool ownColours = true;
    for (int y = 0; y < RasterBits::kSide; ++y)
        for (int x = 0; x < RasterBits::kSide; ++x) {
            const QRgb c = argb(x, y);
            if ((c & 0x00FFFFFFu) == pen)
                bits.setPen(x, y, true);
            if (qAlpha(c) != 255 || ((c & 0x00FFFFFFu) != pen && (c & 0x00FFFFFFu) != brush))
                ownColours = false;
        }
    if (bits.penCount() == 0) {
        // Drawn elsewhere in other colours: whatever differs from the corner is the curve.
        const QRgb background = argb(0, 0) & 0x00FFFFFFu;
        for (int y = 0; y < RasterBits::kSide; ++y)
            for (int x = 0; x < RasterBits::kSide; ++x)
                if ((argb(x, y) & 0x00FFFFFFu) != background)
                    bits.setPen(x, y, true);
    }
    TableFileContent content;
    content.drawing = bits;
    content.source.save = ownColours ? SaveMode::Rewrite : SaveMode::SaveAs;
    return content;
}

QByteArray writePng(const TableFileSource& source, const QString&) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    source.drawing.toImage(kFilePen, kFileBrush).save(&buffer, "PNG");
    return out;
}

} // namespace tabulor::formats
