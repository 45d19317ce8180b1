// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/WindowIcon.h"

#include <QImage>
#include <QPixmap>
#include <QResource>

namespace platform {

QIcon windowIcon(const QString& id) {
    // Pixmaps added to an empty icon: QIcon(fileName) would first look for an icon engine plugin
    // by the file's suffix.
    QIcon icon;
    for (const int size : kWindowIconSizes) {
        const QResource pixels(QStringLiteral(":/icons/%1-%2.argb").arg(id).arg(size));
        if (!pixels.isValid() || pixels.compressionAlgorithm() != QResource::NoCompression ||
            pixels.size() != qint64(size) * size * 4)
            continue;
        // The resource stays mapped for the program's life; fromImage copies it all the same.
        const QImage image(pixels.data(), size, size, size * 4,
                           QImage::Format_ARGB32_Premultiplied);
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

} // namespace platform
