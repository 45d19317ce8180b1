// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTest>

// The family that serves for each of the layout's fonts, decided from what this system has. CTest
// runs this twice: as the system is, and with the data folders (where Debian keeps Wine's Tahoma)
// pointing nowhere and the font configuration without Tahoma, Segoe UI and Carlito, as on a
// machine without them.
class TestFonts : public QObject {
    Q_OBJECT
private slots:
    void servingFamily_data() {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("serving");
        // Decided before any font is asked for, so nothing registered yet sways the answer.
        const QString fallback = QGuiApplication::font().family();
        const QStringList families = QFontDatabase::families();
        const bool tahoma = families.contains(QStringLiteral("Tahoma")) ||
                            !QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                                    QStringLiteral("wine/fonts/tahoma.ttf"))
                                 .isEmpty();
        QTest::newRow("Tahoma: installed, or the file under the data folders, else the fallback")
            << "Tahoma" << (tahoma ? QStringLiteral("Tahoma") : fallback);
        QString segoe = fallback;
        if (families.contains(QStringLiteral("Segoe UI")))
            segoe = QStringLiteral("Segoe UI");
        else if (families.contains(QStringLiteral("Carlito")))
            segoe = QStringLiteral("Carlito");
        QTest::newRow("Segoe UI: installed, else Carlito, else the fallback")
            << "Segoe UI" << segoe;
        QTest::newRow("a family the layouts do not name: the fallback")
            << "No Such Family" << fallback;
    }

    void servingFamily() {
        QFETCH(QString, family);
        QFETCH(QString, serving);
        QCOMPARE(platform::layoutFamily(family), serving);
        const QFont f = platform::layoutFont(family, 13, true);
        QCOMPARE(f.family(), serving);
        QCOMPARE(f.pixelSize(), 13);
        QVERIFY(f.bold());
        QVERIFY(!platform::layoutFont(family, 24).bold());
        // What is drawn is that family, not a substitute the font matching picked.
        if (serving != QGuiApplication::font().family())
            QCOMPARE(QFontInfo(f).family(), serving);
    }

    // Where a system is known to have the layout's own fonts (the Wine suite installs them into
    // its prefix), they and nothing else serve: a silent fallback would pass every check above.
    void expectedFamilies() {
        const QString expected = qEnvironmentVariable("DDSGEN_EXPECT_LAYOUT_FAMILIES");
        if (expected.isEmpty())
            QSKIP("DDSGEN_EXPECT_LAYOUT_FAMILIES names no family this system must have");
        for (const QString& family : expected.split(u',', Qt::SkipEmptyParts)) {
            QCOMPARE(platform::layoutFamily(family), family);
            QCOMPARE(QFontInfo(platform::layoutFont(family, 13)).family(), family);
        }
    }
};

QTEST_MAIN(TestFonts)
#include "tst_fonts.moc"
