// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileAccess.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace platform {

// Checks and reads files through Qt's portable calls. The kind and size are looked at by name
// first, then the read itself is bounded, since the file may grow in between.
FileBytes readRegularFile(const QString& path, qint64 maxBytes) {
    FileBytes r;
    const QFileInfo info(path);
    // A missing path passes this check, so that open() below fails and supplies the reason.
    if (info.exists() && !info.isFile()) {
        r.error = info.isDir() ? QStringLiteral("a folder, not a regular file")
                               : QStringLiteral("not a regular file");
        return r;
    }
    if (info.size() > maxBytes) {
        r.status = FileBytes::Status::TooLarge;
        r.size = info.size();
        return r;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        r.error = QStringLiteral("cannot be read: ") + file.errorString();
        return r;
    }
    // One byte past the limit reveals a file that grew: with maxBytes 10, 11 bytes read mean too
    // large, while 10 are accepted.
    QByteArray bytes = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        r.error = QStringLiteral("cannot be read: ") + file.errorString();
        return r;
    }
    if (bytes.size() > maxBytes) {
        r.status = FileBytes::Status::TooLarge;
        r.size = std::max<qint64>(bytes.size(), info.size());
        return r;
    }
    r.status = FileBytes::Status::Read;
    r.bytes = std::move(bytes);
    return r;
}

QString notReplaceable(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() || info.isFile())
        return {};
    return info.isDir() ? QStringLiteral("a folder, not a regular file")
                        : QStringLiteral("not a regular file");
}

void ignoreFileSizeSignal() {}

} // namespace platform
