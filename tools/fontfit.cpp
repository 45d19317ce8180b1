// SPDX-License-Identifier: GPL-3.0-or-later
// Measures fonts against the two windows' layouts: the widths the designer's labels ask for
// against their layout widths, its memo's widest line (sixteen "255,") against the memo's room, and
// the captions of both windows' buttons against theirs. Each font file given is registered and each
// family in it measured; --family measures an installed family; with no argument it measures the
// families the programs use on this system.
//   fontfit [--family NAME]... [FILE.ttf]...
#include "designer/window/Controls.h"
#include "designer/window/uMain.h"
#include "panel/uMain.h"
#include "platform/Fonts.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextBlock>
#include <cstdio>

namespace {

QFont sized(const QString& family, int pixels, bool bold = false) {
    QFont f = QApplication::font();
    f.setFamily(family);
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

int advance(const QFont& f, const QString& text) {
    return QFontMetrics(f).horizontalAdvance(text);
}

// Room for a caption inside a button: its contents rectangle less a few pixels on each side.
int captionRoom(const QPushButton* b) {
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    return b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b).width() - 2 * 4;
}

QString widestLine() {
    return QStringLiteral("255,").repeated(16);
}

// A control of a window by its object name.
template <typename W> W* control(const QWidget& form, const char* name) {
    W* w = form.findChild<W*>(QString::fromLatin1(name));
    if (!w)
        qFatal("no control named %s", name);
    return w;
}

// Lines the memo shows for 16 copies of its widest line.
int memoLines(tabulor::TForm1& form, const QFont& f) {
    auto* memo = control<QPlainTextEdit>(form, "Memo1");
    memo->setFont(f);
    memo->setPlainText(QStringList(16, widestLine()).join(QLatin1Char('\n')));
    QApplication::processEvents();
    QAbstractTextDocumentLayout* layout = memo->document()->documentLayout();
    int lines = 0;
    for (QTextBlock b = memo->document()->begin(); b.isValid(); b = b.next()) {
        layout->blockBoundingRect(b); // lays the block out
        lines += b.layout()->lineCount();
    }
    return lines;
}

int memoRoom(const tabulor::TForm1& form) {
    const auto* memo = control<QPlainTextEdit>(form, "Memo1");
    return memo->viewport()->width() - 2 * static_cast<int>(memo->document()->documentMargin());
}

struct Cell {
    int measured;
    int limit;
};

QString cell(Cell c) {
    return QStringLiteral("%1 / %2%3")
        .arg(c.measured)
        .arg(c.limit)
        .arg(c.measured <= c.limit ? QString() : QStringLiteral(" ✗"));
}

void measure(const QString& family, tabulor::TForm1& tab, kestrune::TForm1& kes) {
    const QFont regular = sized(family, 12);
    const struct {
        const char* text;
        int width;
    } labels[] = {
        {"LMB - Draw Line;   RMB - Erise Line", 184},
        {"Output Curve", 72},
        {"Output Data - Copy it into your code (256 byte array)", 278},
        {"Double Click to select all", 129},
        {"X", 7},
        {"Y", 7},
        // The read-out from lbX's left (8) must end before lbY (57).
        {"X= 255", 57 - 8},
    };
    QStringList row{family};
    bool ok = true;
    for (const auto& l : labels) {
        // The width a label asks for: the text's advance, or more where a glyph's ink runs
        // past it.
        QLabel label(QString::fromLatin1(l.text));
        label.setFont(regular);
        const Cell c{label.sizeHint().width(), l.width};
        ok = ok && c.measured <= c.limit;
        row << cell(c);
    }
    const Cell line{advance(regular, widestLine()), memoRoom(tab)};
    const int lines = memoLines(tab, regular);
    ok = ok && lines == 16;
    row << cell(line) << QString::number(lines);

    // Every designer button's caption in its room, the worst one shown.
    Cell worst{0, 1};
    QString worstName;
    for (QPushButton* b : tab.findChildren<QPushButton*>()) {
        const QFont f = sized(family, b->objectName() == u"Button7" ? 17 : 12);
        const Cell c{advance(f, b->text()), captionRoom(b)};
        if (c.measured - c.limit > worst.measured - worst.limit || worstName.isEmpty()) {
            worst = c;
            worstName = b->objectName();
        }
    }
    ok = ok && worst.measured <= worst.limit;
    row << worstName + QLatin1Char(' ') + cell(worst);
    const auto* autoProcess = control<QCheckBox>(tab, "cbAuto");
    QCheckBox probe(autoProcess->text());
    probe.setFont(regular);
    const Cell check{probe.sizeHint().width(), autoProcess->width()};
    ok = ok && check.measured <= check.limit;
    row << cell(check) << (ok ? QStringLiteral("fits") : QStringLiteral("no"));
    std::printf("| %s |\n", qPrintable(row.join(QStringLiteral(" | "))));

    // The panel's bold captions at 13 pixels.
    QStringList panel{family};
    for (QPushButton* b : kes.findChildren<QPushButton*>())
        panel << b->text() + QLatin1Char(' ') +
                     cell({advance(sized(family, 13, true), b->text()), captionRoom(b)});
    std::fprintf(stderr, "| %s |\n", qPrintable(panel.join(QStringLiteral(" | "))));
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qputenv("QT_FONT_DPI", "96");
    QApplication app(argc, argv);
    QStringList families;
    const QStringList args = QApplication::arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--family") && i + 1 < args.size()) {
            families << args[++i];
            continue;
        }
        const int id = QFontDatabase::addApplicationFont(args[i]);
        if (id < 0) {
            std::fprintf(stderr, "cannot load %s\n", qPrintable(args[i]));
            return 1;
        }
        for (const QString& f : QFontDatabase::applicationFontFamilies(id))
            if (!families.contains(f))
                families << f;
    }
    if (families.isEmpty())
        families << platform::layoutFamily(QStringLiteral("Segoe UI"))
                 << platform::layoutFamily(QStringLiteral("Tahoma"));

    tabulor::TForm1 tab;
    kestrune::TForm1 kes;
    tab.show();
    kes.show();
    QApplication::processEvents();
    std::printf("Designer, 12 px (Button7 17 px): width asked for / layout width in pixels\n\n");
    std::printf("| Family | Label1 | Label2 | Label3 | Label4 | lbX | lbY | read-out before lbY "
                "| memo line / room | memo lines (16) | tightest button | cbAuto | verdict |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    std::fprintf(stderr, "Panel, bold 13 px: caption width / room in pixels\n\n");
    for (const QString& f : families)
        measure(f, tab, kes);
    return 0;
}
