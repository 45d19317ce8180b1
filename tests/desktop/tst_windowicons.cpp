// SPDX-License-Identifier: GPL-3.0-or-later
// Each window's icon: the sizes window managers are given, each with the pixels of the PNG
// rendered from the program's SVG.
#include "designer/window/uMain.h"
#include "panel/uMain.h"
#include "platform/WindowIcon.h"

#include <QImage>
#include <QPixmap>
#include <QTest>
#include <memory>

// Builds each program's main form without showing it and compares its window icon, size by size,
// with the PNG files on disk; a separate case asks the icon lookup for an unknown id.
class TestWindowIcons : public QObject {
    Q_OBJECT
private slots:
    void iconIsTheRenderedSvg_data() {
        QTest::addColumn<QString>("id");
        QTest::newRow("Tabulor") << QStringLiteral("org.ddsgen.Tabulor");
        QTest::newRow("Kestrune") << QStringLiteral("org.ddsgen.Kestrune");
    }

    void iconIsTheRenderedSvg() {
        QFETCH(QString, id);
        std::unique_ptr<QWidget> form;
        // The id's ending picks the form, so a new data row for another program needs its own
        // branch here or it gets the kestrune form.
        if (id.endsWith(QLatin1String("Tabulor")))
            form = std::make_unique<tabulor::TForm1>();
        else
            form = std::make_unique<kestrune::TForm1>();
        const QIcon icon = form->windowIcon();
        QList<QSize> sizes;
        for (const int size : platform::kWindowIconSizes)
            sizes << QSize(size, size);
        // List equality is ordered: the icon must report its sizes in the order of
        // kWindowIconSizes.
        QCOMPARE(icon.availableSizes(), sizes);
        for (const QSize& size : sizes) {
            QImage png(QStringLiteral(DDSGEN_ICON_DIR "/%1-%2.png").arg(id).arg(size.width()));
            QVERIFY(!png.isNull());
            // Both images go to one format first, since QImage equality can fail on differing
            // formats alone.
            png.convertTo(QImage::Format_ARGB32_Premultiplied);
            QImage shown = icon.pixmap(size).toImage();
            shown.convertTo(QImage::Format_ARGB32_Premultiplied);
            QCOMPARE(shown, png);
        }
    }

    void unknownIconIsEmpty() {
        QVERIFY(platform::windowIcon(QStringLiteral("org.ddsgen.None")).isNull());
    }
};

QTEST_MAIN(TestWindowIcons)
#include "tst_windowicons.moc"
