// SPDX-License-Identifier: GPL-3.0-or-later
// The bookmark list without a window: its file, its store in the settings, its edits.
#include "panel/Bookmarks.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using kestrune::Bookmark;
using kestrune::BookmarkModel;
namespace bookmarkfile = kestrune::bookmarkfile;

// Checks the bookmark list from three sides: the text file format, the model's edits, and the copy
// of the list kept in QSettings. The refused files are tables: a _data function lists the damaged
// bytes or the kind of path with the expected message, and its partner reads each one and compares
// the whole message. The settings live in a temporary folder chosen once in initTestCase, and init
// clears them before each test and each table row, so no case starts with another's bookmarks. A
// restart is played by building a second BookmarkModel and calling load() on it.
class TestBookmarks : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void fileRoundTrip_data();
    void fileRoundTrip();
    void damagedFileRefused_data();
    void damagedFileRefused();
    void onlyRegularFilesRead_data();
    void onlyRegularFilesRead();
    void exportNeverReplacesOtherThings();

    void editsSurviveARestart();
    void nothingReadBeforeLoad();
    void damagedStoreEntriesLeftOut();
    void importAppendsOrChangesNothing();

private:
    // Shared by all the tests and deleted with its contents at the end, so a test that needs a
    // path to be absent must pick a name that no other test creates.
    QTemporaryDir m_dir;
    // Returns the path, or an empty string if the file could not be opened or fully written. An
    // existing file is truncated first, so table rows can reuse one name. The QFile closes as it
    // goes out of scope, so the bytes are on disk before the caller reads them.
    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return {};
        return path;
    }
};

void TestBookmarks::initTestCase() {
    QVERIFY(m_dir.isValid());
    // Must come before the first QSettings is made: on Linux, Qt works out its settings folder
    // once, and a later change would leave the tests clearing the user's real settings.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath("config")));
    // QSettings built without arguments takes its file name from these two, in the tests here and
    // in init().
    QCoreApplication::setOrganizationName("Orvane Electronics");
    QCoreApplication::setApplicationName("Kestrune");
}

void TestBookmarks::init() {
    QSettings().clear();
}

void TestBookmarks::fileRoundTrip_data() {
    QTest::addColumn<QList<Bookmark>>("list");
    QTest::newRow("empty list") << QList<Bookmark>{};
    // A Bookmark is written as name, run, waveform number, frequency, while a line of the file has
    // the run flag last: {"a", true, 0, 100} becomes a, SIN, 100, 1.
    QTest::newRow("every waveform, both ends of the range")
        << QList<Bookmark>{{"low", false, 0, 1},
                           {"top", true, 9, 300000},
                           {"sqr", true, 4, 1000},
                           {"tri", false, 1, 440},
                           {"user3", true, 7, 12345}};
    // Tab separates fields and newline ends a line, so neither may reach the file raw. The third
    // name holds a real backslash followed by t; unless the backslash is itself escaped, it would
    // come back as a tab.
    QTest::newRow("names with separators, escapes and breaks")
        << QList<Bookmark>{{"a\tb", true, 2, 50},
                           {"line\nbreak\r", false, 3, 60},
                           {"back\\slash \\t not a tab", true, 0, 70},
                           {QString("bell\x07 del\x7f esc\x1b"), false, 1, 80}};
    QTest::newRow("empty and non-Latin names")
        << QList<Bookmark>{{"", true, 0, 100}, {"Фильтр 1 кГц", false, 4, 1000}};
}

void TestBookmarks::fileRoundTrip() {
    QFETCH(QList<Bookmark>, list);
    const QByteArray bytes = bookmarkfile::write(list);
    // One header and one line a bookmark, whatever the names hold.
    QCOMPARE(bytes.count('\n'), list.size() + 1);
    QVERIFY(bytes.startsWith("kestrune-bookmarks 1\n"));
    // Parsing the bytes directly tells a format error from a disk error; the same list then goes
    // through save() and read() below.
    const auto parsed = bookmarkfile::parse(bytes);
    QCOMPARE(parsed.error, QString());
    QCOMPARE(parsed.bookmarks, list);

    const QString path = m_dir.filePath("round.txt");
    QCOMPARE(bookmarkfile::save(path, list), QString());
    const auto read = bookmarkfile::read(path);
    QCOMPARE(read.error, QString());
    QCOMPARE(read.bookmarks, list);
}

void TestBookmarks::damagedFileRefused_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    const QByteArray head = "kestrune-bookmarks 1\n";
    QTest::newRow("empty file") << QByteArray()
                                << "line 1: not a bookmark file (the first line is not "
                                   "\"kestrune-bookmarks 1\")";
    QTest::newRow("another format's first line")
        << QByteArray("name,wave,freq\n")
        << "line 1: not a bookmark file (the first line is not \"kestrune-bookmarks 1\")";
    QTest::newRow("three fields") << head + "a\tSIN\t100\t1\nb\tSIN\t100\n"
                                  << "line 3: 3 fields, not 4 (name, waveform, frequency, run)";
    // The header in head ends in a plain newline and passes, so the refusal comes from the
    // bookmark line, where only the newline is taken as the line end.
    QTest::newRow("CRLF line ends leave a stray return in the run flag")
        << head + "a\tSIN\t100\t1\r\n"
        << "line 2: run flag \"1\\x0d\" is not 0 or 1";
    // ESC [2J clears a terminal's screen. Quoted text is escaped in the message, so printing the
    // error cannot do that.
    QTest::newRow("unknown waveform, quoted escaped")
        << head + "a\tSINE\x1b[2J\t100\t1\n"
        << "line 2: unknown waveform \"SINE\\x1b[2J\"";
    QTest::newRow("waveform in lower case") << head + "a\tsin\t100\t1\n"
                                            << "line 2: unknown waveform \"sin\"";
    QTest::newRow("frequency above the range")
        << head + "a\tSIN\t300001\t1\n"
        << "line 2: frequency \"300001\" is not 1 to 300000 Hz";
    QTest::newRow("frequency zero") << head + "a\tSIN\t0\t1\n"
                                    << "line 2: frequency \"0\" is not 1 to 300000 Hz";
    // 4294968296 is 2^32 + 1000, so a conversion that wrapped would yield 1000 Hz, which is in
    // range and would be accepted.
    QTest::newRow("frequency that wraps 32 bits") << head + "a\tSIN\t4294968296\t1\n"
                                                  << "line 2: frequency \"4294968296\" is not 1 "
                                                     "to 300000 Hz";
    QTest::newRow("frequency with a sign") << head + "a\tSIN\t+100\t1\n"
                                           << "line 2: frequency \"+100\" is not 1 to 300000 Hz";
    // 0x64 would be 100, a frequency in range; it is refused because only plain decimal digits
    // count.
    QTest::newRow("frequency in hex") << head + "a\tSIN\t0x64\t1\n"
                                      << "line 2: frequency \"0x64\" is not 1 to 300000 Hz";
    QTest::newRow("run flag 2") << head + "a\tSIN\t100\t2\n"
                                << "line 2: run flag \"2\" is not 0 or 1";
    // The file holds one backslash and the message shows two, since the escaping of quoted text
    // doubles it.
    QTest::newRow("unknown escape") << head + "a\\q\tSIN\t100\t1\n"
                                    << "line 2: bad escape in the name \"a\\\\q\"";
    // The backslash stands right before the separating tab. The line is split into fields before
    // names are unescaped, so the name is "a\" and the tab is not swallowed by the escape.
    QTest::newRow("escape cut short at the end") << head + "a\\\tSIN\t100\t1\n"
                                                 << "line 2: bad escape in the name \"a\\\\\"";
    QTest::newRow("hex escape with one digit") << head + "a\\x4\tSIN\t100\t1\n"
                                               << "line 2: bad escape in the name \"a\\\\x4\"";
    // 0xE9 is an accented e in Latin-1, but in UTF-8 it opens a three-byte sequence, which the end
    // of the name cuts short.
    QTest::newRow("name not UTF-8") << head + "caf\xe9\tSIN\t100\t1\n"
                                    << "line 2: the name \"caf\\xe9\" is not UTF-8";
    // Splitting an empty line gives one empty field, hence the count of 1. Blank lines are errors
    // here and are not skipped.
    QTest::newRow("empty line among bookmarks")
        << head + "a\tSIN\t100\t1\n\nb\tSIN\t100\t1\n"
        << "line 3: 1 fields, not 4 (name, waveform, frequency, run)";
    // One character over the limit of 200.
    QTest::newRow("name too long") << head + QByteArray(201, 'n') + "\tSIN\t100\t1\n"
                                   << "line 2: a name longer than 200 characters";
}

void TestBookmarks::damagedFileRefused() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    const QString path = writeFile("damaged.txt", bytes);
    QVERIFY(!path.isEmpty());
    const auto got = bookmarkfile::read(path);
    QCOMPARE(got.error, path + ": " + message);
    QVERIFY(got.bookmarks.isEmpty());
}

void TestBookmarks::onlyRegularFilesRead_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    // The system's own error text is fetched by failing to open another missing file, so the
    // expected message follows the platform and its language.
    QFile missing(m_dir.filePath("no-such-file"));
    QTest::newRow("missing") << "missing"
                             << ": cannot be read: " + (missing.open(QIODevice::ReadOnly)
                                                            ? QString()
                                                            : missing.errorString());
    QTest::newRow("folder") << "folder"
                            << ": a folder, not a regular file";
    // Opening a FIFO for reading normally blocks until something opens it for writing, so the kind
    // of file has to be checked without such an open, or the test would hang.
    QTest::newRow("FIFO, refused without waiting for a writer") << "fifo"
                                                                << ": a FIFO, not a regular file";
    // /dev/zero has no end, so a reader that went on until end of file would never return.
    QTest::newRow("device") << "/dev/zero"
                            << ": a character device, not a regular file";
    QTest::newRow("one byte over the cap, not read") << "large"
                                                     << ": more than 262144 bytes";
}

void TestBookmarks::onlyRegularFilesRead() {
    QFETCH(QString, kind);
    QFETCH(QString, message);
    // Six characters of the row's tag keep the paths apart. The "missing" row matches no branch
    // below, so its path, thing-missin, is never created.
    QString path = m_dir.filePath("thing-" + QString(QTest::currentDataTag()).left(6));
    if (kind == "folder") {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == "fifo") {
        // A non-zero result also covers a mkfifo program that could not be started; the row is
        // then skipped, not failed.
        if (QProcess::execute("mkfifo", {path}) != 0)
            QSKIP("no mkfifo here");
    } else if (kind == "large") {
        // A valid file apart from its size: the cap alone refuses it.
        QByteArray bytes = "kestrune-bookmarks 1\n";
        while (bytes.size() <= bookmarkfile::kMaxBytes)
            bytes += "a\tSIN\t100\t1\n";
        // The loop overshoots by up to a line; cutting back leaves exactly one byte more than the
        // cap, the smallest size that must be refused.
        bytes.truncate(bookmarkfile::kMaxBytes + 1);
        QVERIFY(!writeFile("large", bytes).isEmpty());
        path = m_dir.filePath("large");
    } else if (kind.startsWith('/')) {
        path = kind;
    }
    const auto got = bookmarkfile::read(path);
    QCOMPARE(got.error, path + message);
    QVERIFY(got.bookmarks.isEmpty());
}

// save() returns an empty string on success and otherwise a message that begins with the path. A
// folder at the target must be refused and still be a folder afterwards.
void TestBookmarks::exportNeverReplacesOtherThings() {
    const QList<Bookmark> list{{"a", true, 0, 100}};
    const QString folder = m_dir.filePath("a-folder");
    QVERIFY(QDir().mkpath(folder));
    QCOMPARE(bookmarkfile::save(folder, list), folder + ": a folder, not a regular file");
    QVERIFY(QFileInfo(folder).isDir());
    // A file that is there is replaced whole, not appended to.
    const QString path = writeFile("old.txt", QByteArray(5000, 'x'));
    QCOMPARE(bookmarkfile::save(path, list), QString());
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The old file had 5000 bytes and the export has 33, so any part of the old content left
    // behind would show here.
    QCOMPARE(f.readAll(), QByteArray("kestrune-bookmarks 1\na\tSIN\t100\t1\n"));
    // A folder that is not there: the message names the file, and nothing is made.
    const QString nowhere = m_dir.filePath("no-such-folder/b.txt");
    const QString error = bookmarkfile::save(nowhere, list);
    // Only the start is compared, as the rest of the message may depend on the system.
    QVERIFY2(error.startsWith(nowhere + ": "), qPrintable(error));
    QVERIFY(!QFileInfo::exists(m_dir.filePath("no-such-folder")));
}

void TestBookmarks::editsSurviveARestart() {
    {
        BookmarkModel m;
        m.add({"one", true, 4, 1000});
        m.add({"two", false, 0, 440});
        m.add({"three", true, 2, 300000});
        // The order goes from one, two, three to one, three, two and then three, one, two, with
        // "two" renamed on the way. "gone" is added as row 3 and removed, so a second remove(3) is
        // out of range and returns false, as do moves past either end.
        QVERIFY(m.rename(1, "la\tfour-forty"));
        QVERIFY(m.move(2, -1));  // three before two
        QVERIFY(m.move(0, +1));  // one after three
        QVERIFY(!m.move(2, +1)); // nothing below the last
        QVERIFY(!m.move(0, -1));
        m.add({"gone", false, 1, 5});
        QVERIFY(m.remove(3));
        QVERIFY(!m.remove(3));
    }
    BookmarkModel next;
    QCOMPARE(next.rowCount(), 0);
    next.load();
    const QList<Bookmark> expected{
        {"three", true, 2, 300000}, {"one", true, 4, 1000}, {"la\tfour-forty", false, 0, 440}};
    QCOMPARE(next.bookmarks(), expected);
    // A shorter list leaves none of the longer one's rows in the store.
    QVERIFY(next.remove(0));
    QVERIFY(next.remove(0));
    // next is still alive here, so third can only find the shorter list if each remove() stored it
    // at once and did not wait for the destructor.
    BookmarkModel third;
    third.load();
    QCOMPARE(third.bookmarks(), (QList<Bookmark>{{"la\tfour-forty", false, 0, 440}}));
    QCOMPARE(third.data(third.index(0), Qt::EditRole).toString(), QString("la\tfour-forty"));
    QCOMPARE(third.data(third.index(0), Qt::ToolTipRole).toString(),
             QString("SIN, 440 Hz, stopped"));
}

void TestBookmarks::nothingReadBeforeLoad() {
    {
        BookmarkModel m;
        m.add({"kept", true, 0, 100});
    }
    // The store is read on load() only; an edit loads first so nothing stored is lost.
    BookmarkModel m;
    QVERIFY(!m.loaded());
    QCOMPARE(m.rowCount(), 0);
    // Attached before the first edit, because add() loads the store itself and that load is the
    // one reset counted below.
    QSignalSpy resets(&m, &QAbstractItemModel::modelReset);
    m.add({"new", false, 1, 200});
    QVERIFY(m.loaded());
    QCOMPARE(m.bookmarks(), (QList<Bookmark>{{"kept", true, 0, 100}, {"new", false, 1, 200}}));
    m.load();
    QCOMPARE(resets.count(), 1); // the second load() does nothing
}

// Unlike a file, a damaged store is not refused whole: each bad entry is dropped and the good ones
// stay. Entry 0 is valid, 1 has a waveform number above 9, 2 has a waveform that is no number, and
// 3 has a frequency above 300000.
void TestBookmarks::damagedStoreEntriesLeftOut() {
    QSettings s;
    // The group, the array name and the four keys must match what load() reads, or the good entry
    // n0 would be lost too.
    s.beginGroup(BookmarkModel::kGroup);
    s.beginWriteArray("items", 4);
    const QVariantList waves{0, 12, "x", 3};
    const QVariantList freqs{100, 100, 100, 400000};
    for (int i = 0; i < 4; ++i) {
        s.setArrayIndex(i);
        s.setValue("name", QString("n%1").arg(i));
        s.setValue("run", true);
        s.setValue("wave", waves[i]);
        s.setValue("freq", freqs[i]);
    }
    s.endArray();
    s.endGroup();
    s.sync();
    BookmarkModel m;
    m.load();
    QCOMPARE(m.bookmarks(), (QList<Bookmark>{{"n0", true, 0, 100}}));
}

void TestBookmarks::importAppendsOrChangesNothing() {
    BookmarkModel m;
    m.add({"mine", true, 0, 100});
    const QString good = writeFile("good.txt", "kestrune-bookmarks 1\nx\tSQR\t2000\t0\n");
    const QString bad = writeFile("bad.txt", "kestrune-bookmarks 1\ny\tSQR\t2000\t0\nz\tSQR\n");
    QCOMPARE(m.importFrom(bad), bad + ": line 3: 2 fields, not 4 (name, waveform, frequency, run)");
    QCOMPARE(m.rowCount(), 1);
    QCOMPARE(m.importFrom(good), QString());
    QCOMPARE(m.bookmarks(), (QList<Bookmark>{{"mine", true, 0, 100}, {"x", false, 4, 2000}}));
    BookmarkModel next;
    next.load();
    QCOMPARE(next.bookmarks(), m.bookmarks());
    // Exported, then imported into an empty list: the same list.
    const QString out = m_dir.filePath("out.txt");
    QCOMPARE(m.exportTo(out), QString());
    // m has stored its two bookmarks; left there, they could be loaded ahead of the import and the
    // list would come out doubled.
    QSettings().clear();
    BookmarkModel empty;
    QCOMPARE(empty.importFrom(out), QString());
    QCOMPARE(empty.bookmarks(), m.bookmarks());
}

// Runs on a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestBookmarks)
#include "tst_bookmarks.moc"
