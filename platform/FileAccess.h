// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The few file operations a file from outside needs from the system, for both programs: a file is
// read only when it is a regular file and no larger than its format can need, so a FIFO, a device
// or a huge file never blocks a window or fills the memory; and a write never replaces what is not
// a regular file.

#include <QByteArray>
#include <QString>

class QFileDevice;

namespace platform {

struct FileBytes {
    enum class Status { Read, Refused, TooLarge };
    Status status = Status::Refused;
    QByteArray bytes;
    // Refused: why, without the file's name ("a FIFO, not a regular file", the system's reason).
    QString error;
    // TooLarge: the size the file has (or had grown to while it was read).
    qint64 size = 0;
};

// The whole of `path` (symbolic links followed) when it is a regular file of at most `maxBytes`.
// Anything else is refused before a byte of it is read, and without waiting on it.
FileBytes readRegularFile(const QString& path, qint64 maxBytes);

// Why `path` must not be replaced by a new file, or an empty text: it may be written when it is
// absent (a dangling link too) or, through any links, a regular file.
QString notReplaceable(const QString& path);

// Makes a write past the file size limit fail with its own error (EFBIG) instead of ending the
// process, so the message says what happened and the window survives.
void ignoreFileSizeSignal();

// Writes all of `bytes` to `file`, which is open unbuffered, so that a short write is seen here and
// not lost in a flush that nobody checks. A write cut short by a limit (a full disk, the file size
// limit) writes what fits and says nothing; the next one gets the system's reason. Empty on
// success, else that reason.
QString writeWhole(QFileDevice& file, const QByteArray& bytes);

} // namespace platform
