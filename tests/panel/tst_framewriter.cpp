// SPDX-License-Identifier: GPL-3.0-or-later
// The frame writer the window and the command line share, driven without a window: the pause is
// the test's to end.
#include "generator/VirtualLine.h"
#include "panel/FrameWriter.h"

#include <QTest>

using kestrune::FrameData;
using kestrune::FrameWriter;

namespace {

struct Rig {
    generator::VirtualLine line;
    platform::TBComPort port;
    QList<int> pauses; // the pauses asked for
    FrameData state{1, 4, 0xE8, 0x03, 0, 0};
    FrameWriter writer{port, [this](int ms) { pauses << ms; }, [this] { return state; }};
    std::vector<platform::TBComPort::WriteRecord> writes; // as the port made them

    Rig() {
        port.SetOnWrite([this](const platform::TBComPort::WriteRecord& w) { writes.push_back(w); });
        port.SetPort(QString::fromStdString(line.path()));
        port.Open();
    }
    QByteArray got() const {
        QByteArray b;
        for (const auto& x : line.bytes())
            b += char(x.value);
        return b;
    }
};

} // namespace

class TestFrameWriter : public QObject {
    Q_OBJECT

private slots:
    void leadBytePauseThenTheStateAfterIt();
    void requestDuringThePauseJoinsTheFrame();
    void droppedFrameWritesNothingMore();
    void failedLeadByteLeavesNothingPending();
};

void TestFrameWriter::leadBytePauseThenTheStateAfterIt() {
    Rig r;
    QVERIFY(r.port.Connected());
    r.writer.request();
    QVERIFY(r.writer.pending());
    QCOMPARE(r.pauses, QList<int>{200});
    QTRY_COMPARE(r.got(), QByteArray(1, '\0'));
    r.state = {0, 9, 1, 0, 0, 0}; // changed during the pause
    r.writer.pauseOver();
    QVERIFY(!r.writer.pending());
    QTRY_COMPARE(r.got(), QByteArray::fromHex("00000901000000"));
    // One Write a byte; the writer's own figure of the pause (the benchmark's) lies within the
    // port's: from the end of the lead byte's write to the start of the first data byte's.
    QCOMPARE(r.writes.size(), std::size_t(7));
    for (const auto& w : r.writes)
        QCOMPARE(w.written, 1);
    QVERIFY(r.writer.lastPause() >= std::chrono::nanoseconds(0));
    QVERIFY(r.writer.lastPause() <= r.writes[1].started - r.writes[0].done);
    // A second end of the same pause writes nothing.
    r.writer.pauseOver();
    QTest::qWait(50);
    QCOMPARE(r.got().size(), 7);
}

void TestFrameWriter::requestDuringThePauseJoinsTheFrame() {
    Rig r;
    r.writer.request();
    r.writer.request();
    QCOMPARE(r.pauses.size(), 1);
    r.writer.pauseOver();
    QTRY_COMPARE(r.got(), QByteArray::fromHex("000104e8030000"));
    r.writer.request(); // the next one is a whole new frame
    r.writer.pauseOver();
    QTRY_COMPARE(r.got(), QByteArray::fromHex("000104e803000000"
                                              "0104e8030000"));
}

void TestFrameWriter::droppedFrameWritesNothingMore() {
    Rig r;
    r.writer.request();
    r.writer.drop();
    QVERIFY(!r.writer.pending());
    r.writer.pauseOver();
    QTest::qWait(50);
    QCOMPARE(r.got(), QByteArray(1, '\0'));
}

void TestFrameWriter::failedLeadByteLeavesNothingPending() {
    Rig r;
    r.port.Close();
    QVERIFY_THROWS_EXCEPTION(platform::EComPort, r.writer.request());
    QVERIFY(!r.writer.pending());
    QVERIFY(r.pauses.isEmpty());
}

QTEST_GUILESS_MAIN(TestFrameWriter)
#include "tst_framewriter.moc"
