// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "panel/Frame.h"

#include <QAbstractTableModel>
#include <QSaveFile>
#include <chrono>
#include <deque>

namespace kestrune {

// One frame as it went out, on the program's own clock and from the program's own writes.
struct FrameRecord {
    using Clock = std::chrono::steady_clock;
    Clock::time_point lead{}; // the lead byte's write was called
    Clock::duration pause{};  // from the lead byte's write returning to the data bytes' write
    FrameData data{};         // the six data bytes as written

    // What the data bytes say.
    quint8 FStart() const { return data[0]; }
    int wave() const { return data[1]; }
    quint32 Freq() const {
        return quint32(data[2]) | quint32(data[3]) << 8 | quint32(data[4]) << 16 |
               quint32(data[5]) << 24;
    }
    // "SQR"; the number for one beyond the table.
    QString waveName() const;
    // The seven bytes in hex: "00 01 04 E8 03 00 00".
    QString hexBytes() const;
};

// A record's fields as text, the same in the log's columns and in its CSV rows. Time is seconds
// since `origin` with microseconds, the pause milliseconds with microseconds.
enum class FrameField { Time, Pause, Run, Wave, Frequency, Bytes };
inline constexpr int kFrameFieldCount = 6;
QString frameFieldName(FrameField field);
QString frameFieldText(const FrameRecord& r, FrameField field,
                       FrameRecord::Clock::time_point origin);

// The frames sent, newest last, at most capacity() of them: the oldest goes when one more comes.
// One row per frame, one column per field.
class FrameLog : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kDefaultCapacity = 10000;

    explicit FrameLog(int capacity = kDefaultCapacity,
                      FrameRecord::Clock::time_point origin = FrameRecord::Clock::now(),
                      QObject* parent = nullptr);

    void append(const FrameRecord& r);
    void clear();
    int capacity() const { return m_capacity; }
    // Drops the oldest rows beyond the new capacity; at least one row is kept room for.
    void setCapacity(int rows);
    FrameRecord::Clock::time_point origin() const { return m_origin; }
    const std::deque<FrameRecord>& records() const { return m_records; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    void dropOldest(int rows);

    int m_capacity;
    FrameRecord::Clock::time_point m_origin;
    std::deque<FrameRecord> m_records;
};

// Frames as CSV: a header row, then one row per frame, each line ending in "\n". Written to a
// temporary file beside the target and put in its place by commit(), so a failed or abandoned log
// leaves what was there before.
class FrameCsvFile {
public:
    // The header row, without its line end.
    static QString header();
    static QString row(const FrameRecord& r, FrameRecord::Clock::time_point origin);

    // Starts the file with its header row. Refuses a target that exists and is not a regular
    // file (a folder, a FIFO, a device). Empty on success, else the reason.
    QString open(const QString& path, FrameRecord::Clock::time_point origin);
    void append(const FrameRecord& r);
    // Empty on success, else the reason (a full disk, a file size limit).
    QString commit();
    bool isOpen() const { return m_file.isOpen(); }
    // The time rows count from, when it is known only after open().
    void setOrigin(FrameRecord::Clock::time_point origin) { m_origin = origin; }
    // Rows appended since open().
    qint64 rows() const { return m_rows; }

private:
    void put(const QByteArray& bytes);

    QSaveFile m_file;
    // Why a write fell short, the first time one did; the file then stays as it was.
    QString m_failure;
    FrameRecord::Clock::time_point m_origin{};
    qint64 m_rows = 0;
};

// The log's records in one file, as the Bench page saves them. Empty on success, else the reason.
QString saveFrameCsv(const QString& path, const FrameLog& log);

} // namespace kestrune
