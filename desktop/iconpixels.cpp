// SPDX-License-Identifier: GPL-3.0-or-later
// Build step: turns a window icon's PNG into the raw pixels the window takes as they are
// (premultiplied ARGB32 in this machine's byte order, row after row, nothing else), so that a
// start decodes no PNG and loads no image format plugin.
//   iconpixels INPUT.png SIZE OUTPUT
#include <QFile>
#include <QImage>
#include <QString>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: iconpixels INPUT.png SIZE OUTPUT\n");
        return 2;
    }
    const int size = QString::fromLocal8Bit(argv[2]).toInt();
    QImage image(QString::fromLocal8Bit(argv[1]), "PNG");
    if (image.isNull() || image.size() != QSize(size, size)) {
        std::fprintf(stderr, "iconpixels: %s is not a %dx%d PNG\n", argv[1], size, size);
        return 1;
    }
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    QFile out(QString::fromLocal8Bit(argv[3]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "iconpixels: cannot write %s\n", argv[3]);
        return 1;
    }
    const qsizetype row = static_cast<qsizetype>(size) * 4;
    for (int y = 0; y < size; ++y)
        if (out.write(reinterpret_cast<const char*>(image.constScanLine(y)), row) != row)
            return 1;
    return out.flush() ? 0 : 1;
}
