// SPDX-License-Identifier: GPL-3.0-or-later
// The frame log: one record per frame from the frame writer, the capped list the Bench page shows,
// and the CSV that the page and --log write.
#include "panel/FrameLog.h"
#include "panel/FrameWriter.h"
#include "tests/panel/PanelFixture.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using kestrune::FrameCsvFile;
using kestrune::FrameLog;
using kestrune::FrameRecord;
using namespace std::chrono_literals;

// Follows a frame's record from the writer that makes it, through the capped list model, to the
// CSV text and file. The first two tests send real frames over a virtual line and compare the
// record with the port's own account of its writes. The rest build records by hand at chosen
// offsets from one fixed origin, so their times come out exact. List and CSV must show the same
// text, and a CSV file replaces an older one only on commit. FrameRecord is declared as a metatype
// because the test tables carry it.
Q_DECLARE_METATYPE(FrameRecord)

namespace {

// One origin for the records, the lists and the files, so a time column shows just the offset
// given to record(), whatever the clock reads.
const FrameRecord::Clock::time_point kOrigin = FrameRecord::Clock::now();

FrameRecord record(std::chrono::microseconds at, std::chrono::microseconds pause, quint8 run,
                   int wave, quint32 hz) {
    return {kOrigin + at, pause, kestrune::frameData(run, wave, hz)};
}

QString readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<none>");
}

} // namespace

class TestFrameLog : public QObject {
    Q_OBJECT

private slots:
    void writerRecordsEachWholeFrame();
    void panelLogsWhatWentOnTheLine();
    void csvRow_data();
    void csvRow();
    void keepsTheNewestRows_data();
    void keepsTheNewestRows();
    void csvFileWhole();
    void csvFileRefusesWhatIsNoRegularFile_data();
    void csvFileRefusesWhatIsNoRegularFile();
    void csvFileUncommittedLeavesTheOldOne();
};

// The record carries the frame's own times: the lead byte's write call and the pause between the
// program's writes, and the data bytes read after the pause. A frame that fails logs nothing.
void TestFrameLog::writerRecordsEachWholeFrame() {
    generator::VirtualLine line;
    platform::TBComPort port;
    std::vector<platform::TBComPort::WriteRecord> writes;
    // Set before any request, so writes[0] is the lead byte and writes[1] the first data byte; the
    // time checks below rely on those positions.
    port.SetOnWrite([&](const platform::TBComPort::WriteRecord& w) { writes.push_back(w); });
    port.SetPort(QString::fromStdString(line.path()));
    QVERIFY(port.Open());
    kestrune::GeneratorState state;
    // The pause callback does nothing: no timer runs, and the test ends the pause itself with
    // pauseOver().
    kestrune::FrameWriter writer(
        port, [](int) {}, state);
    std::vector<FrameRecord> records;
    writer.setOnFrame([&](const FrameRecord& r) { records.push_back(r); });

    const auto asked = FrameRecord::Clock::now();
    writer.request();
    QVERIFY(records.empty()); // not before the data bytes
    // Changed between request() and pauseOver(), so finding these values in the record shows that
    // the state is read after the pause and not when the frame was asked for.
    QVERIFY(state.set({1, 4, 123456, 2}));
    writer.pauseOver();
    QCOMPARE(records.size(), std::size_t(1));
    const FrameRecord r = records[0];
    // Taken as the lead byte's write is called.
    QVERIFY(r.lead >= asked && r.lead <= writes[0].started);
    QCOMPARE(r.pause, writer.lastPause());
    // The writer times the pause from outside the port's calls, so its figure can be no longer
    // than the gap the port saw between the end of one write and the start of the next.
    QVERIFY(r.pause <= writes[1].started - writes[0].done);
    QCOMPARE(r.data, kestrune::frameData(1, 4, 123456));
    QCOMPARE(r.FStart(), quint8(1));
    QCOMPARE(r.wave(), 4);
    QCOMPARE(r.Freq(), 123456u);

    // The lead byte alone, its frame dropped: no record.
    writer.request();
    // With the frame dropped, the pauseOver() that follows finds nothing pending and must not add
    // a second record.
    writer.drop();
    writer.pauseOver();
    QCOMPARE(records.size(), std::size_t(1));
}

// START, then a wave and a frequency changed during that frame's pause: one frame, one record,
// with the bytes the far end got.
void TestFrameLog::panelLogsWhatWentOnTheLine() {
    PanelFixture b;
    kestrune::TForm1& f = *b.form;
    QSignalSpy sent(&f, &kestrune::TForm1::frameSent);
    b.connect();
    const auto asked = FrameRecord::Clock::now();
    b.click(f.btnStart);
    // This and the next change come while the frame begun by START is still in its pause, so they
    // join that frame and do not start their own.
    b.choose(f.rgWave, 4);
    f.seFreq->SetValue(2500);
    QCOMPARE(b.frames(1).size(), std::size_t(1));
    const FrameLog& log = *f.frameLog();
    QCOMPARE(log.rowCount(), 1);
    QCOMPARE(sent.count(), 1);
    const FrameRecord r = log.records().front();
    // Compares the record with the bytes received at the far end, once spaces and letter case are
    // made equal.
    QCOMPARE(r.hexBytes().remove(u' '), QString::fromLatin1(asBytes(b.values()).toHex().toUpper()));
    QCOMPARE(log.data(log.index(0, int(kestrune::FrameField::Bytes))).toString(),
             QStringLiteral("00 01 04 C4 09 00 00"));
    QCOMPARE(log.data(log.index(0, int(kestrune::FrameField::Wave))).toString(), "SQR");
    // Here the panel's real timer ends the pause, so the full 200 ms must have passed.
    QVERIFY(r.pause >= 200ms);
    QCOMPARE(r.pause, f.frameWriter().lastPause());
    QVERIFY(r.lead >= asked && r.lead <= b.writes[0].started);
}

void TestFrameLog::csvRow_data() {
    QTest::addColumn<FrameRecord>("record");
    QTest::addColumn<QString>("row");
    QTest::newRow("the first frame, at the origin")
        << record(0us, 200000us, 0, 0, 1000) << "0.000000,200.000,0,SIN,1000,00 00 00 E8 03 00 00";
    // 1234567 us prints as 1.234567 s and 200123 us as 200.123 ms: six and three decimals, with
    // nothing rounded away.
    QTest::newRow("microseconds kept in both times")
        << record(1234567us, 200123us, 1, 4, 300000)
        << "1.234567,200.123,1,SQR,300000,00 01 04 E0 93 04 00";
    // Five hours are 18000 s; the extra microsecond would vanish if the time passed through a
    // float or were printed with few digits.
    QTest::newRow("hours in, the last wave, the lowest frequency")
        << record(std::chrono::hours(5) + 1us, 201999us, 1, 9, 1)
        << "18000.000001,201.999,1,USER5,1,00 01 09 01 00 00 00";
}

void TestFrameLog::csvRow() {
    QFETCH(FrameRecord, record);
    QFETCH(QString, row);
    QCOMPARE(FrameCsvFile::header(), "time_s,pause_ms,run,wave,freq_hz,bytes");
    QCOMPARE(FrameCsvFile::row(record, kOrigin), row);
    // The list shows the same text, field by field.
    FrameLog log(10, kOrigin);
    log.append(record);
    QStringList shown;
    // Joining the cells with commas must give the CSV row, so the model's columns need the same
    // order and format as the file's.
    for (int c = 0; c < log.columnCount(); ++c)
        shown << log.data(log.index(0, c)).toString();
    QCOMPARE(shown.join(u','), row);
}

void TestFrameLog::keepsTheNewestRows_data() {
    QTest::addColumn<int>("capacity");
    QTest::addColumn<int>("appended");
    QTest::addColumn<int>("newCapacity"); // 0: unchanged
    QTest::addColumn<QList<quint32>>("kept");
    QTest::newRow("under the cap: all") << 5 << 3 << 0 << QList<quint32>{1, 2, 3};
    QTest::newRow("exactly the cap: all") << 3 << 3 << 0 << QList<quint32>{1, 2, 3};
    // Seven records into a list of three: 1 to 4 are dropped, 5 to 7 stay.
    QTest::newRow("past the cap: the oldest go") << 3 << 7 << 0 << QList<quint32>{5, 6, 7};
    QTest::newRow("a cap of one: the last") << 1 << 4 << 0 << QList<quint32>{4};
    QTest::newRow("cap lowered: the oldest go at once") << 10 << 6 << 2 << QList<quint32>{5, 6};
    // The cap of 2 has already dropped 1 and 2, and raising it does not bring them back.
    QTest::newRow("cap raised: nothing goes") << 2 << 4 << 10 << QList<quint32>{3, 4};
}

void TestFrameLog::keepsTheNewestRows() {
    QFETCH(int, capacity);
    QFETCH(int, appended);
    QFETCH(int, newCapacity);
    QFETCH(QList<quint32>, kept);
    FrameLog log(capacity, kOrigin);
    // A view follows the rows through the model's own notices.
    int rows = 0;
    // A notice can cover several rows, hence last - first + 1. The running total must match
    // rowCount() at the end; a row added or dropped without notice would leave a view out of step.
    connect(&log, &FrameLog::rowsInserted, this,
            [&](const QModelIndex&, int first, int last) { rows += last - first + 1; });
    connect(&log, &FrameLog::rowsRemoved, this,
            [&](const QModelIndex&, int first, int last) { rows -= last - first + 1; });
    // The frequency doubles as the record's number, so the list read back shows which records were
    // kept.
    for (int i = 1; i <= appended; ++i)
        log.append(record(std::chrono::seconds(i), 200ms, 1, 0, quint32(i)));
    if (newCapacity > 0)
        log.setCapacity(newCapacity);
    QList<quint32> got;
    for (int row = 0; row < log.rowCount(); ++row)
        got << log.data(log.index(row, int(kestrune::FrameField::Frequency))).toUInt();
    QCOMPARE(got, kept);
    QCOMPARE(rows, log.rowCount());
}

void TestFrameLog::csvFileWhole() {
    QTemporaryDir dir;
    const QString path = dir.filePath("log.csv");
    FrameLog log(2, kOrigin);
    // The list holds two, so the 100 Hz record is gone before saving. Times still count from the
    // origin, not from the first row kept: the file starts at 0.200000.
    for (quint32 hz : {100u, 200u, 300u})
        log.append(record(std::chrono::milliseconds(hz), 200ms, 1, 1, hz));
    QCOMPARE(kestrune::saveFrameCsv(path, log), QString());
    QCOMPARE(readAll(path), "time_s,pause_ms,run,wave,freq_hz,bytes\n"
                            "0.200000,200.000,1,TRI,200,00 01 01 C8 00 00 00\n"
                            "0.300000,200.000,1,TRI,300,00 01 01 2C 01 00 00\n");
}

void TestFrameLog::csvFileRefusesWhatIsNoRegularFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a folder") << "folder"
                              << "a folder";
#ifdef Q_OS_UNIX
    // mkfifo() exists on Unix only, so the row and the branch that makes the FIFO are compiled
    // under the same condition.
    QTest::newRow("a FIFO") << "fifo"
                            << "not a regular file";
#endif
    QTest::newRow("no name") << "empty"
                             << "no file named";
}

void TestFrameLog::csvFileRefusesWhatIsNoRegularFile() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QString path = dir.filePath("target");
    if (kind == "folder")
        QVERIFY(QDir(dir.path()).mkdir("target"));
#ifdef Q_OS_UNIX
    else if (kind == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
#endif
    else
        path.clear();
    FrameCsvFile file;
    // A plain open of a FIFO for writing can wait for a reader, so the refusal has to come without
    // that wait.
    QCOMPARE(file.open(path, kOrigin), reason);
    QVERIFY(!file.isOpen());
}

// A log that is never committed (the program ended before it could) leaves the old file as it was.
void TestFrameLog::csvFileUncommittedLeavesTheOldOne() {
    QTemporaryDir dir;
    const QString path = dir.filePath("log.csv");
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("kept\n");
    }
    {
        // Goes out of scope without commit(), so the appended row must never reach the path.
        FrameCsvFile file;
        QCOMPARE(file.open(path, kOrigin), QString());
        file.append(record(0us, 200ms, 1, 0, 5));
    }
    QCOMPARE(readAll(path), "kept\n");
    FrameCsvFile file;
    QCOMPARE(file.open(path, kOrigin), QString());
    file.append(record(0us, 200ms, 1, 0, 5));
    // Only now is the old file replaced, and as a whole: "kept" is gone and the header comes
    // first.
    QCOMPARE(file.commit(), QString());
    QCOMPARE(readAll(path), "time_s,pause_ms,run,wave,freq_hz,bytes\n"
                            "0.000000,200.000,1,SIN,5,00 01 00 05 00 00 00\n");
}

// Makes a full GUI application, which the panel's form in the second test needs.
QTEST_MAIN(TestFrameLog)
#include "tst_framelog.moc"
