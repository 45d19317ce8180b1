// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileAccess.h"

#include <QFileDevice>

namespace platform {

// Loops because write() may take only part of the bytes; a count of zero also ends it, or it could
// spin forever.
QString writeWhole(QFileDevice& file, const QByteArray& bytes) {
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0)
            return file.errorString();
        done += n;
    }
    return {};
}

} // namespace platform
