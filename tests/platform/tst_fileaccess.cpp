// SPDX-License-Identifier: GPL-3.0-or-later
// The bounded read both programs use for files from outside. The size a file reports is looked at
// first, and what is read is bounded again, since a file may hold more than its size says (procfs)
// or grow while it is read. The kinds that are no regular file are refused in the tests of the
// programs' readers (tst_tablefiles, tst_bookmarks).
#include "platform/FileAccess.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using platform::FileBytes;

class TestFileAccess : public QObject {
    Q_OBJECT
private slots:
    void boundedRead_data();
    void boundedRead();
};

void TestFileAccess::boundedRead_data() {
    QTest::addColumn<QString>("kind");  // "file", "link" to a file, or "proc"
    QTest::addColumn<int>("fileBytes"); // what a file or link's target holds
    QTest::addColumn<qint64>("maxBytes");
    QTest::addColumn<int>("status");         // FileBytes::Status
    QTest::addColumn<qint64>("bytesOrSize"); // Read: the bytes read (-1: some); TooLarge: the size
    const int read = int(FileBytes::Status::Read);
    const int tooLarge = int(FileBytes::Status::TooLarge);
    QTest::newRow("empty file, read as empty") << "file" << 0 << qint64(256) << read << qint64(0);
    QTest::newRow("as large as the bound, read whole")
        << "file" << 256 << qint64(256) << read << qint64(256);
    QTest::newRow("one byte over the bound, its size told")
        << "file" << 257 << qint64(256) << tooLarge << qint64(257);
    QTest::newRow("through a symbolic link, the file it names")
        << "link" << 100 << qint64(256) << read << qint64(100);
    QTest::newRow("a file that says it is empty and is not, read to its end")
        << "proc" << 0 << qint64(1 << 20) << read << qint64(-1);
    QTest::newRow("such a file past the bound, read no further than one byte over it")
        << "proc" << 0 << qint64(16) << tooLarge << qint64(17);
}

void TestFileAccess::boundedRead() {
    QFETCH(QString, kind);
    QFETCH(int, fileBytes);
    QFETCH(qint64, maxBytes);
    QFETCH(int, status);
    QFETCH(qint64, bytesOrSize);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QByteArray content(fileBytes, '\0');
    for (int i = 0; i < fileBytes; ++i)
        content[i] = char('a' + i % 26);
    QString path = dir.filePath(QStringLiteral("f.bin"));
    if (kind == QLatin1String("proc")) {
        // A regular file whose size reads 0.
        path = QStringLiteral("/proc/self/status");
        if (!QFile::exists(path))
            QSKIP("no /proc here");
    } else {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(content) == content.size());
        f.close();
        if (kind == QLatin1String("link")) {
            const QString link = dir.filePath(QStringLiteral("link.bin"));
            if (!QFile::link(path, link))
                QSKIP("no symbolic links here");
            path = link;
        }
    }
    const FileBytes got = platform::readRegularFile(path, maxBytes);
    QVERIFY2(got.error.isEmpty(), qPrintable(got.error));
    QCOMPARE(int(got.status), status);
    if (got.status == FileBytes::Status::TooLarge) {
        QCOMPARE(got.size, bytesOrSize);
        QVERIFY(got.bytes.isEmpty());
    } else if (bytesOrSize < 0) {
        QVERIFY(got.bytes.startsWith("Name:"));
    } else {
        QCOMPARE(got.bytes, content);
    }
}

QTEST_GUILESS_MAIN(TestFileAccess)
#include "tst_fileaccess.moc"
