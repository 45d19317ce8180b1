// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/FrameLog.h"
#include "platform/FileAccess.h"

#include <QFileInfo>
#include <algorithm>

namespace kestrune {

// The wave byte can be 0 to 255 but the table ends at 9, so 9 gives "USER5" and 10 gives "10"
// instead of reading past the table.
QString FrameRecord::waveName() const {
    return wave() < kWaveCount ? QString::fromLatin1(kWaveNames[wave()]) : QString::number(wave());
}

QString FrameRecord::hexBytes() const {
    // The lead byte is not kept in `data`, so it is put in front here to show the frame as sent.
    QByteArray bytes(1, char(kLeadByte));
    for (quint8 b : data)
        bytes += char(b);
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

QString frameFieldName(FrameField field) {
    switch (field) {
    case FrameField::Time:
        return QStringLiteral("time_s");
    case FrameField::Pause:
        return QStringLiteral("pause_ms");
    case FrameField::Run:
        return QStringLiteral("run");
    case FrameField::Wave:
        return QStringLiteral("wave");
    case FrameField::Frequency:
        return QStringLiteral("freq_hz");
    case FrameField::Bytes:
        return QStringLiteral("bytes");
    }
    // Reached only by a value outside the enum, which a cast from int can make.
    return {};
}

QString frameFieldText(const FrameRecord& r, FrameField field,
                       FrameRecord::Clock::time_point origin) {
    using std::chrono::duration_cast;
    using std::chrono::microseconds;
    // Whole microseconds first: a double of seconds since the clock's epoch would lose them.
    const auto asMs = [](FrameRecord::Clock::duration d) {
        // The cast to microseconds truncates: a pause of 200.1239 ms is 200123 microseconds and
        // reads "200.123".
        return QString::number(double(duration_cast<microseconds>(d).count()) / 1000.0, 'f', 3);
    };
    switch (field) {
    case FrameField::Time:
        return QString::number(double(duration_cast<microseconds>(r.lead - origin).count()) / 1e6,
                               'f', 6);
    case FrameField::Pause:
        return asMs(r.pause);
    case FrameField::Run:
        return QString::number(r.FStart());
    case FrameField::Wave:
        return r.waveName();
    case FrameField::Frequency:
        return QString::number(r.Freq());
    case FrameField::Bytes:
        return r.hexBytes();
    }
    return {};
}

// A capacity below 1 becomes 1; with 0, append() would ask to drop a row from an empty log.
FrameLog::FrameLog(int capacity, FrameRecord::Clock::time_point origin, QObject* parent)
    : QAbstractTableModel(parent), m_capacity(std::max(1, capacity)), m_origin(origin) {}

void FrameLog::append(const FrameRecord& r) {
    // Room is made before the insertion, so the row count never passes the capacity, and the
    // removal is fully announced to the views before the insertion begins.
    if (int(m_records.size()) >= m_capacity)
        dropOldest(int(m_records.size()) - m_capacity + 1);
    // Taken after the drop: a full log of 5 drops one, and the new record becomes row 4.
    const int row = int(m_records.size());
    beginInsertRows({}, row, row);
    m_records.push_back(r);
    endInsertRows();
}

void FrameLog::clear() {
    beginResetModel();
    m_records.clear();
    endResetModel();
}

void FrameLog::setCapacity(int rows) {
    m_capacity = std::max(1, rows);
    if (int(m_records.size()) > m_capacity)
        dropOldest(int(m_records.size()) - m_capacity);
}

// `rows` must be from 1 to the record count. The model's last row is inclusive and the erase end
// is not, hence `rows - 1` in one and `rows` in the other.
void FrameLog::dropOldest(int rows) {
    beginRemoveRows({}, 0, rows - 1);
    m_records.erase(m_records.begin(), m_records.begin() + rows);
    endRemoveRows();
}

// Qt asks this for each parent; a record has no children, so only the invalid root index has rows.
int FrameLog::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_records.size());
}

int FrameLog::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kFrameFieldCount;
}

QVariant FrameLog::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= int(m_records.size()) ||
        index.column() >= kFrameFieldCount)
        return {};
    // The column number is the enum's value, so the order of FrameField sets the order of the
    // columns.
    return frameFieldText(m_records[std::size_t(index.row())], FrameField(index.column()),
                          m_origin);
}

QVariant FrameLog::headerData(int section, Qt::Orientation orientation, int role) const {
    // Row headers go to the base class, which numbers them from 1 by position, so a record's
    // number falls as older ones are dropped.
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
        section >= kFrameFieldCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    return frameFieldName(FrameField(section));
}

QString FrameCsvFile::header() {
    QStringList names;
    // header() and row() walk the enum in the same order, which keeps names above their values; a
    // new field needs kFrameFieldCount raised too.
    for (int f = 0; f < kFrameFieldCount; ++f)
        names << frameFieldName(FrameField(f));
    return names.join(u',');
}

QString FrameCsvFile::row(const FrameRecord& r, FrameRecord::Clock::time_point origin) {
    // No field holds a comma or a quote, so none needs quoting.
    QStringList fields;
    for (int f = 0; f < kFrameFieldCount; ++f)
        fields << frameFieldText(r, FrameField(f), origin);
    return fields.join(u',');
}

QString FrameCsvFile::open(const QString& path, FrameRecord::Clock::time_point origin) {
    const QFileInfo info(path);
    if (path.isEmpty())
        return QStringLiteral("no file named");
    // A path that does not exist yet passes.
    if (info.exists() && !info.isFile())
        return info.isDir() ? QStringLiteral("a folder") : QStringLiteral("not a regular file");
    m_origin = origin;
    m_rows = 0;
    // A log can grow past the file size limit: the write then fails and commit() says so.
    platform::ignoreFileSizeSignal();
    m_file.setFileName(path);
    // A reason left from an earlier use would make put() discard every row of this one.
    m_failure.clear();
    // Unbuffered: see writeWhole().
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return m_file.errorString();
    // A header that cannot be written is not reported here: put() keeps the reason and commit()
    // returns it.
    put((header() + u'\n').toUtf8());
    return {};
}

void FrameCsvFile::put(const QByteArray& bytes) {
    if (!m_failure.isEmpty())
        return;
    if (QString why = platform::writeWhole(m_file, bytes); !why.isEmpty()) {
        m_failure = std::move(why);
        // The rows after it would leave a gap; none is written, and commit() keeps the old file.
        m_file.cancelWriting();
    }
}

void FrameCsvFile::append(const FrameRecord& r) {
    // Without a successful open() the row is ignored and not counted.
    if (!m_file.isOpen())
        return;
    put((row(r, m_origin) + u'\n').toUtf8());
    ++m_rows;
}

QString FrameCsvFile::commit() {
    if (!m_file.isOpen())
        return QStringLiteral("the file is not open");
    // Called even after a failed write, since it also closes the file and discards the temporary
    // one. The kept reason is returned first, as it names the original cause.
    const bool committed = m_file.commit();
    if (!m_failure.isEmpty())
        return m_failure;
    if (!committed)
        return m_file.errorString();
    return {};
}

// Rows count from the log's own origin, so the times match those in its table. append() reports
// nothing, so a failed write shows only in commit()'s result.
QString saveFrameCsv(const QString& path, const FrameLog& log) {
    FrameCsvFile file;
    if (QString problem = file.open(path, log.origin()); !problem.isEmpty())
        return problem;
    for (const FrameRecord& r : log.records())
        file.append(r);
    return file.commit();
}

} // namespace kestrune
