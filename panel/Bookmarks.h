// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

class QSettings;

namespace kestrune {

// A named generator setting the user can send again with one key.
struct Bookmark {
    QString name;
    bool run = false;
    int wave = 0;
    quint32 freq = 1000;

    friend bool operator==(const Bookmark&, const Bookmark&) = default;
};

// "SQR, 1000 Hz, running": what a bookmark sends, in words.
QString describe(const Bookmark& b);

// The bookmark file: a first line naming the format, then one bookmark a line,
//   NAME <tab> WAVE <tab> FREQUENCY <tab> RUN
// with the name escaped (\\, \t, \n, \r and other control characters as \xHH), the waveform by
// its name (SIN … USER5), the frequency in decimal hertz and the run flag 0 or 1. UTF-8, LF.
namespace bookmarkfile {
inline constexpr char kHeader[] = "kestrune-bookmarks 1";
// A file of many thousand bookmarks is no bookmark list: the cap keeps a wrong file out.
inline constexpr qint64 kMaxBytes = 256 * 1024;
inline constexpr int kMaxNameChars = 200;

QByteArray write(const QList<Bookmark>& bookmarks);

struct Parsed {
    QList<Bookmark> bookmarks;
    // Empty when the file was read; else what is wrong and, from 1, on which line (0: the file).
    QString error;
    int line = 0;
};
Parsed parse(const QByteArray& bytes);

// Reads a bookmark file the user chose. A message naming the file (and line) when it is not a
// regular file, too large, or damaged; nothing is taken from a damaged file.
struct Imported {
    QList<Bookmark> bookmarks;
    QString error;
};
Imported read(const QString& path);
// Writes the file in one piece (a failed write leaves the old file). An empty text, or the
// message naming the file.
QString save(const QString& path, const QList<Bookmark>& bookmarks);
} // namespace bookmarkfile

// The bookmark list: rows in the user's order, the name as the display and edit role. Kept in the
// program's settings in a group of its own, and only read when load() is first called, so a
// start that never uses bookmarks never touches them.
class BookmarkModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit BookmarkModel(QObject* parent = nullptr);

    // The stored list, once; later calls do nothing. A missing or unreadable store is empty.
    void load();
    bool loaded() const { return m_loaded; }

    const QList<Bookmark>& bookmarks() const { return m_rows; }
    std::optional<Bookmark> at(int row) const;

    // Each change is stored at once.
    void add(const Bookmark& b);
    bool rename(int row, const QString& name);
    bool remove(int row);
    // Moves a row one place up (-1) or down (+1).
    bool move(int row, int by);
    // Appends the file's bookmarks; nothing changes when the file is refused.
    QString importFrom(const QString& path);
    QString exportTo(const QString& path) const { return bookmarkfile::save(path, m_rows); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    static constexpr char kGroup[] = "Bookmarks";

private:
    void store() const;

    QList<Bookmark> m_rows;
    bool m_loaded = false;
};

} // namespace kestrune
