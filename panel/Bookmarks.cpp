// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/Bookmarks.h"

#include "panel/Frame.h"
#include "platform/FileAccess.h"
#include "platform/Settings.h"
#include "platform/Text.h"

#include <QSaveFile>
#include <QSettings>
#include <QStringDecoder>
#include <memory>

namespace kestrune {

// Turns bookmarks into text and back, and keeps the user's list of them in a Qt list model. An
// export runs from save() through write() and escapeName() into a QSaveFile; an import runs from
// read() through parse(), which stops at the first bad line. The model changes its rows in memory,
// tells the views, then rewrites the whole settings group through store(). So load() has to come
// before rows are added, or store() would replace the saved list with the new rows alone; add()
// and importFrom() call it themselves.
QString describe(const Bookmark& b) {
    const QString wave = b.wave >= 0 && b.wave < kWaveCount
                             ? QString::fromLatin1(kWaveNames[b.wave])
                             : QString::number(b.wave);
    return QStringLiteral("%1, %2 Hz, %3")
        .arg(wave)
        .arg(b.freq)
        .arg(b.run ? QStringLiteral("running") : QStringLiteral("stopped"));
}

namespace {

// The check load() puts on entries from the settings. parse() makes the same checks one by one
// instead, so that its message can say which field is wrong.
bool valid(const Bookmark& b) {
    return b.wave >= 0 && b.wave < kWaveCount && b.freq >= kMinFreq && b.freq <= kMaxFreq &&
           b.name.size() <= bookmarkfile::kMaxNameChars;
}

// Works on the UTF-8 bytes, and bytes from 0x80 up pass unchanged. No raw tab or line break is
// left in the result, which is what lets parse() split lines and fields before it undoes the
// escapes. Control bytes get two hex digits, padded: 0x07 becomes \x07, since unescapeName() reads
// exactly two.
QByteArray escapeName(const QString& name) {
    QByteArray out;
    for (char c : name.toUtf8()) {
        // Plain char may be signed: a byte such as 0xC3 would then be negative and pass the test
        // for less than 0x20.
        const auto u = static_cast<unsigned char>(c);
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (u < 0x20 || u == 0x7f)
            out += "\\x" + QByteArray::number(u, 16).rightJustified(2, '0');
        else
            out += c;
    }
    return out;
}

// Takes capitals too, though escapeName() writes small letters; -1 marks any other character.
int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The name's bytes with the escapes undone, or nothing when an escape is unknown or cut short.
std::optional<QByteArray> unescapeName(const QByteArray& field) {
    QByteArray out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            out += field[i];
            continue;
        }
        // Steps onto the character after the backslash; a backslash that ends the field has none
        // and is refused.
        if (++i == field.size())
            return std::nullopt;
        switch (field[i]) {
        case '\\':
            out += '\\';
            break;
        case 't':
            out += '\t';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 'x': {
            // Each digit's position is checked before it is read, so a field ending in \x or \x1
            // gives -1 here and is refused below.
            const int hi = i + 1 < field.size() ? hexDigit(field[i + 1]) : -1;
            const int lo = i + 2 < field.size() ? hexDigit(field[i + 2]) : -1;
            if (hi < 0 || lo < 0)
                return std::nullopt;
            // For \x1b: hi is 1, lo is 11, and 1 * 16 + 11 = 27. A byte of 0x80 or more can come
            // out here, so parse() tests for UTF-8 only after the escapes are undone.
            out += char(hi * 16 + lo);
            // Skips the two digits; the loop's own step then leaves the last of them behind.
            i += 2;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return out;
}

// Plain decimal digits only, no sign or space, and never more than the field allows.
std::optional<quint32> frequency(const QByteArray& field) {
    // Six digits reach 999999 at most, so the sum below cannot overflow 32 bits.
    if (field.isEmpty() || field.size() > 6)
        return std::nullopt;
    quint32 v = 0;
    for (char c : field) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + quint32(c - '0');
    }
    if (v < kMinFreq || v > kMaxFreq)
        return std::nullopt;
    return v;
}

// The match is exact, letter case included. The index in kWaveNames is the number a bookmark
// keeps.
int waveNumber(const QByteArray& field) {
    for (int i = 0; i < kWaveCount; ++i)
        if (field == kWaveNames[i])
            return i;
    return -1;
}

// Starts from a fresh result, so the bookmarks of the good lines before the bad one are not handed
// on.
bookmarkfile::Parsed failed(int line, const QString& error) {
    bookmarkfile::Parsed p;
    p.line = line;
    p.error = error;
    return p;
}

} // namespace

namespace bookmarkfile {

// The wave is used as an index unchecked: callers pass bookmarks whose wave is from 0 to
// kWaveCount - 1.
QByteArray write(const QList<Bookmark>& bookmarks) {
    QByteArray out = QByteArray(kHeader) + '\n';
    for (const Bookmark& b : bookmarks)
        out += escapeName(b.name) + '\t' + kWaveNames[b.wave] + '\t' + QByteArray::number(b.freq) +
               '\t' + (b.run ? '1' : '0') + '\n';
    return out;
}

Parsed parse(const QByteArray& bytes) {
    if (bytes.size() > kMaxBytes)
        return failed(0, QStringLiteral("more than %1 bytes").arg(kMaxBytes));
    QList<QByteArray> lines = bytes.split('\n');
    // The last line's break ends it; it opens no empty line of its own.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // Empty input splits into one empty piece, removed above, so the list can be empty here and
    // must be tested before its first line is read. A header ending in CR LF keeps its CR and does
    // not match.
    if (lines.isEmpty() || lines[0] != kHeader)
        return failed(1, QStringLiteral("not a bookmark file (the first line is not \"%1\")")
                             .arg(QLatin1String(kHeader)));
    Parsed p;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const int n = int(i + 1);
        // An empty line in the middle yields one field and is refused like any other wrong count.
        const QList<QByteArray> fields = lines[i].split('\t');
        if (fields.size() != 4)
            return failed(n, QStringLiteral("%1 fields, not 4 (name, waveform, frequency, run)")
                                 .arg(fields.size()));
        const auto raw = unescapeName(fields[0]);
        if (!raw)
            return failed(
                n,
                QStringLiteral("bad escape in the name \"%1\"").arg(platform::escaped(fields[0])));
        // Stateless makes a sequence cut short at the end of the name an error, instead of a wait
        // for more bytes. A new decoder for each line starts with no error set.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString name = utf8(*raw);
        if (utf8.hasError())
            return failed(
                n, QStringLiteral("the name \"%1\" is not UTF-8").arg(platform::escaped(*raw)));
        // Measured on the decoded name, so escapes and multi-byte characters do not count by their
        // length in the file.
        if (name.size() > kMaxNameChars)
            return failed(n, QStringLiteral("a name longer than %1 characters").arg(kMaxNameChars));
        const int wave = waveNumber(fields[1]);
        if (wave < 0)
            return failed(
                n, QStringLiteral("unknown waveform \"%1\"").arg(platform::escaped(fields[1])));
        const auto freq = frequency(fields[2]);
        if (!freq)
            return failed(n, QStringLiteral("frequency \"%1\" is not %2 to %3 Hz")
                                 .arg(platform::escaped(fields[2]))
                                 .arg(kMinFreq)
                                 .arg(kMaxFreq));
        if (fields[3] != "0" && fields[3] != "1")
            return failed(
                n,
                QStringLiteral("run flag \"%1\" is not 0 or 1").arg(platform::escaped(fields[3])));
        p.bookmarks << Bookmark{name, fields[3] == "1", wave, *freq};
    }
    return p;
}

Imported read(const QString& path) {
    const QString shown = platform::escaped(path, 200);
    const platform::FileBytes file = platform::readRegularFile(path, kMaxBytes);
    switch (file.status) {
    case platform::FileBytes::Status::Read:
        break;
    case platform::FileBytes::Status::TooLarge:
        return {{}, QStringLiteral("%1: more than %2 bytes").arg(shown).arg(kMaxBytes)};
    case platform::FileBytes::Status::Refused:
        return {{}, QStringLiteral("%1: %2").arg(shown, file.error)};
    }
    const Parsed p = parse(file.bytes);
    if (p.error.isEmpty())
        return {p.bookmarks, {}};
    if (p.line == 0)
        return {{}, QStringLiteral("%1: %2").arg(shown, p.error)};
    return {{}, QStringLiteral("%1: line %2: %3").arg(shown).arg(p.line).arg(p.error)};
}

QString save(const QString& path, const QList<Bookmark>& bookmarks) {
    const QString shown = platform::escaped(path, 200);
    if (const QString why = platform::notReplaceable(path); !why.isEmpty())
        return QStringLiteral("%1: %2").arg(shown, why);
    platform::ignoreFileSizeSignal();
    QSaveFile file(path);
    const QByteArray bytes = write(bookmarks);
    // QSaveFile writes to a temporary file beside the target, so opening it leaves the old
    // contents alone.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return QStringLiteral("%1: %2").arg(shown, file.errorString());
    if (const QString why = platform::writeWhole(file, bytes); !why.isEmpty()) {
        // After this the temporary file can no longer be committed over the old one.
        file.cancelWriting();
        return QStringLiteral("%1: %2").arg(shown, why);
    }
    // Only here does the new file take the old one's place, so success is reported after it and
    // not after the write.
    if (!file.commit())
        return QStringLiteral("%1: %2").arg(shown, file.errorString());
    return {};
}

} // namespace bookmarkfile

BookmarkModel::BookmarkModel(QObject* parent) : QAbstractListModel(parent) {}

void BookmarkModel::load() {
    if (m_loaded)
        return;
    // Set before the store is opened: a store that cannot be opened counts as an empty list and is
    // not tried again.
    m_loaded = true;
    const std::unique_ptr<QSettings> settings = platform::openSettings();
    if (!settings)
        return;
    // Gathered apart from m_rows, so views see one reset from the old list to the complete new
    // one.
    QList<Bookmark> rows;
    settings->beginGroup(QLatin1String(kGroup));
    // The store is outside input too: a hand-edited entry that makes no sense is left out.
    const int n = std::min(settings->beginReadArray(QStringLiteral("items")), 10000);
    for (int i = 0; i < n; ++i) {
        settings->setArrayIndex(i);
        bool freqOk = false;
        bool waveOk = false;
        Bookmark b{settings->value(QStringLiteral("name")).toString(),
                   settings->value(QStringLiteral("run")).toBool(),
                   settings->value(QStringLiteral("wave")).toInt(&waveOk),
                   settings->value(QStringLiteral("freq")).toUInt(&freqOk)};
        // A missing or non-numeric wave or freq fails its flag. A skipped entry closes the gap in
        // the rows, and is gone from the settings after the next store().
        if (freqOk && waveOk && valid(b))
            rows << b;
    }
    settings->endArray();
    settings->endGroup();
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

// Gives a copy, or nothing for a row outside the list, such as the -1 of an invalid index.
std::optional<Bookmark> BookmarkModel::at(int row) const {
    if (row < 0 || row >= m_rows.size())
        return std::nullopt;
    return m_rows[row];
}

void BookmarkModel::store() const {
    const std::unique_ptr<QSettings> settings = platform::openSettings();
    if (!settings)
        return;
    settings->beginGroup(QLatin1String(kGroup));
    settings->remove(QString()); // the whole group: a shorter list leaves no old rows behind
    // Giving the size here records it for an empty list too, where the loop below writes nothing.
    settings->beginWriteArray(QStringLiteral("items"), int(m_rows.size()));
    for (int i = 0; i < m_rows.size(); ++i) {
        settings->setArrayIndex(i);
        settings->setValue(QStringLiteral("name"), m_rows[i].name);
        settings->setValue(QStringLiteral("run"), m_rows[i].run);
        settings->setValue(QStringLiteral("wave"), m_rows[i].wave);
        settings->setValue(QStringLiteral("freq"), m_rows[i].freq);
    }
    settings->endArray();
    settings->endGroup();
}

void BookmarkModel::add(const Bookmark& b) {
    load();
    const int row = int(m_rows.size());
    beginInsertRows({}, row, row);
    m_rows << b;
    endInsertRows();
    store();
}

// Before load() the list is empty, so every row is refused and the stored list stays untouched.
bool BookmarkModel::rename(int row, const QString& name) {
    if (row < 0 || row >= m_rows.size() || name.size() > bookmarkfile::kMaxNameChars)
        return false;
    m_rows[row].name = name;
    const QModelIndex i = index(row);
    emit dataChanged(i, i, {Qt::DisplayRole, Qt::EditRole});
    store();
    return true;
}

// Later rows move up by one, and with them the Ctrl+number the display text shows.
bool BookmarkModel::remove(int row) {
    if (row < 0 || row >= m_rows.size())
        return false;
    beginRemoveRows({}, row, row);
    m_rows.removeAt(row);
    endRemoveRows();
    store();
    return true;
}

bool BookmarkModel::move(int row, int by) {
    const int to = row + by;
    if (row < 0 || row >= m_rows.size() || to < 0 || to >= m_rows.size() || by == 0)
        return false;
    // Qt's destination is the row before which the moved one lands, counted before the move.
    if (!beginMoveRows({}, row, row, {}, by > 0 ? to + 1 : to))
        return false;
    // QList counts the final place instead: row 2 moved by +1 gives Qt the destination 4 above,
    // but goes to index 3 here.
    m_rows.move(row, to);
    endMoveRows();
    store();
    return true;
}

QString BookmarkModel::importFrom(const QString& path) {
    const bookmarkfile::Imported got = bookmarkfile::read(path);
    if (!got.error.isEmpty())
        return got.error;
    load();
    // A file with a header and no bookmarks is no error, but it would give beginInsertRows() a
    // last row before the first.
    if (got.bookmarks.isEmpty())
        return {};
    const int first = int(m_rows.size());
    // The last row is inclusive: two bookmarks after three existing rows take rows 3 to 4.
    beginInsertRows({}, first, first + int(got.bookmarks.size()) - 1);
    m_rows << got.bookmarks;
    endInsertRows();
    store();
    return {};
}

// A flat list: a row has no children of its own.
int BookmarkModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant BookmarkModel::data(const QModelIndex& index, int role) const {
    const auto b = at(index.row());
    if (!b || index.parent().isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        // The first nine answer to Ctrl+1 … Ctrl+9.
        return index.row() < 9 ? QStringLiteral("Ctrl+%1   %2   (%3)")
                                     .arg(index.row() + 1)
                                     .arg(b->name, describe(*b))
                               : QStringLiteral("%1   (%2)").arg(b->name, describe(*b));
    // The bare name, so that an editor does not open on the shortcut and description of the
    // display text.
    case Qt::EditRole:
        return b->name;
    case Qt::ToolTipRole:
        return describe(*b);
    default:
        return {};
    }
}

bool BookmarkModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || index.parent().isValid())
        return false;
    // rename() checks the row and the length, tells the views and stores; its result tells the
    // view whether the edit was taken.
    return rename(index.row(), value.toString());
}

Qt::ItemFlags BookmarkModel::flags(const QModelIndex& index) const {
    return QAbstractListModel::flags(index) | Qt::ItemIsEditable;
}

} // namespace kestrune
