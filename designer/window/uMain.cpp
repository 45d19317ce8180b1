// SPDX-License-Identifier: GPL-3.0-or-later
#include "designer/window/uMain.h"

#include "designer/document/TableCommands.h"
#include "designer/document/TableDocument.h"
#include "designer/raster/Extraction.h"
#include "designer/raster/Presets.h"
#include "designer/window/BankStrip.h"
#include "designer/window/Controls.h"
#include "designer/window/Maker.h"
#include "designer/window/ToolCommands.h"
#include "designer/window/ZelkLib.h"
#include "platform/ErrorBox.h"
#include "platform/Fonts.h"
#include "platform/WindowIcon.h"

#include <QAction>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGraphicsLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineSeries>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextDocument>
#include <QTextLayout>
#include <QUndoGroup>
#include <QValueAxis>
#include <functional>

namespace tabulor {

using platform::TColor;

namespace {

constexpr QSize kClientSize(929, 380);
constexpr QSize kRasterSize(256, 256);

// A control of the layout: its name, then its place.
template <typename W> W* place(W* w, const char* name, int left, int top, int width, int height) {
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(left, top, width, height);
    return w;
}

// The size a label of one line of plain text, with no frame, margin or indent, asks for: what
// QLabel::sizeHint() gives it, from one measurement of the text where sizeHint() takes three.
QSize plainLabelSize(const QLabel* l) {
    return l->fontMetrics().boundingRect(0, 0, 2000, 2000, Qt::AlignLeft, l->text()).size();
}

// Labels size themselves to their text: the widths of the layout are those of its own font, and a
// wider fallback font must not cut the text short.
template <typename L>
L* placeLabel(L* l, const char* name, int left, int top, int width, int height) {
    const QSize text = plainLabelSize(l);
    return place(l, name, left, top, qMax(width, text.width()), qMax(height, text.height()));
}

// The height of one line as the memo lays it out: the font's line spacing, leading included, as
// its layout rounds it.
qreal memoLineHeight(const QFont& font) {
    QTextLayout layout(QStringLiteral("0,"), font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLeadingIncluded(true);
    layout.endLayout();
    return line.height();
}

// The layout's box holds `lines` lines of the layout's font (16 px apart) within its margins. A
// stand-in font with a wider line gap would cut the last one in half and leave the box something
// to scroll, so the stand-in is made as much smaller as it takes for all of them to fit.
void fitAllLines(QPlainTextEdit* memo, int lines) {
    memo->ensurePolished();
    const qreal margin = memo->document()->documentMargin();
    // The last line also has the bottom margin below it, and a pixel to spare.
    const qreal room = memo->contentsRect().height() - 2 * margin - 1;
    QFont font = memo->font();
    const int pixels = font.pixelSize();
    while (font.pixelSize() > 6 && lines * memoLineHeight(font) > room)
        font.setPixelSize(font.pixelSize() - 1);
    if (font.pixelSize() != pixels)
        memo->setFont(font);
}

// A new caption resizes its label, as a longer read-out must stay readable.
void setCaption(QLabel* l, const QString& caption) {
    l->setText(caption);
    l->resize(l->sizeHint());
}

// Gives the series' chart its two axes, hidden, with the raster's ranges, and returns the X axis.
QValueAxis* addHiddenAxes(QLineSeries* series, const QFont& font) {
    QChart* chart = series->chart();
    auto* axisX = new QValueAxis(chart);
    axisX->setRange(0, kRasterSize.width() - 1);
    auto* axisY = new QValueAxis(chart);
    // Fixed, so the curve's height on screen is its value, whatever the table holds.
    axisY->setRange(0, kRasterSize.height());
    for (QValueAxis* axis : {axisX, axisY}) {
        axis->setLabelsVisible(false);
        axis->setGridLineVisible(false);
        axis->setMinorGridLineVisible(false);
        axis->setLineVisible(false);
        axis->setVisible(false);
        axis->setLabelsFont(font);
        axis->setTitleFont(font);
    }
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(axisY, Qt::AlignLeft);
    series->attachAxis(axisX);
    series->attachAxis(axisY);
    return axisX;
}

QString droppedFile(const QMimeData* mime) {
    if (!mime || !mime->hasUrls() || mime->urls().isEmpty() || !mime->urls().first().isLocalFile())
        return {};
    return mime->urls().first().toLocalFile();
}

} // namespace

QList<QKeySequence> redoKeys() {
    // Key schemes differ: X11 desktops redo with Ctrl+Shift+Z alone, Windows with Ctrl+Y. Both
    // work everywhere, the platform's own first.
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Redo);
    for (const QKeySequence& key :
         {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)})
        if (!keys.contains(key))
            keys << key;
    return keys;
}

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("Draw Free Wave Form for Atmega8 DDS Progect | ") +
                   makerWebAddress());
    // A fixed single border with only the system menu and the close button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(kClientSize);
    setWindowIcon(platform::windowIcon(QStringLiteral("org.ddsgen.Tabulor")));
    // Double-buffered as it stands: Qt paints every widget through the window's backing store.
    setFont(platform::layoutFont(QStringLiteral("Segoe UI"), 12));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, platform::toQColor(platform::clBtnFace, pal));
    setPalette(pal);
    setAutoFillBackground(true);

    fBaseTitle = windowTitle();

    createControls();
    FormCreate(this);
    createCommands();
}

void TForm1::createCommands() {
    connect(Document, &TableDocument::rasterChanged, Image1, &RasterView::flush);
    connect(Document, &TableDocument::processed, this, &TForm1::showProcessed);
    connect(Document, &TableDocument::sourceChanged, this, &TForm1::updateCaption);
    connect(Document, &TableDocument::modifiedChanged, this, &TForm1::updateCaption);
    connect(Document, &TableDocument::tableChanged, this, &TForm1::updateCaption);
    connect(cbAuto, &QCheckBox::toggled, Document, &TableDocument::setAutoProcess);
    Document->setAutoProcess(cbAuto->isChecked());

    Files = new TableCommands(Document, this);
    // The history of the table on the raster; a bank's others wait in the group.
    QUndoGroup* history = Document->undoGroup();
    undoAction = history->createUndoAction(this);
    redoAction = history->createRedoAction(this);
    undoAction->setObjectName(QStringLiteral("undoAction"));
    redoAction->setObjectName(QStringLiteral("redoAction"));
    undoAction->setShortcuts(QKeySequence::Undo);
    redoAction->setShortcuts(redoKeys());
    for (QAction* action : {undoAction, redoAction}) {
        // Through guarded, as every handler: the stack's own connection goes.
        disconnect(action, &QAction::triggered, history, nullptr);
    }
    connect(undoAction, &QAction::triggered, this,
            [this] { platform::guarded(this, [this] { Document->undoGroup()->undo(); }); });
    connect(redoAction, &QAction::triggered, this,
            [this] { platform::guarded(this, [this] { Document->undoGroup()->redo(); }); });
    addActions({undoAction, redoAction, Files->openAction(), Files->saveAction(),
                Files->saveAsAction(), Files->newBankAction()});

    // A bank's tables by their place, and the one before or after; nothing without a bank.
    const auto tableKey = [this](const QKeySequence& key, std::function<int()> which) {
        auto* action = new QAction(this);
        action->setShortcut(key);
        connect(action, &QAction::triggered, this, [this, which] {
            platform::guarded(this, [&] { Document->setCurrentTable(which()); });
        });
        tableKeys << action;
    };
    for (int i = 0; i < 9; ++i)
        tableKey(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i)), [i] { return i; });
    tableKey(QKeySequence(Qt::CTRL | Qt::Key_PageUp),
             [this] { return Document->currentTable() - 1; });
    tableKey(QKeySequence(Qt::CTRL | Qt::Key_PageDown),
             [this] { return Document->currentTable() + 1; });
    addActions(tableKeys);
    connect(Document, &TableDocument::currentTableChanged, this, [this] {
        updateCaption();
        showBank();
    });

    Tools = new ToolCommands(Document, this, Chart1, Memo1, {undoAction, redoAction},
                             [this] { takeFocusFromMemo(); });

    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Memo1, &QWidget::customContextMenuRequested, this, &TForm1::showMemoMenu);
    // The memo would take a dropped file's name as text; the window opens it instead.
    setAcceptDrops(true);
}

void TForm1::createControls() {
    Label1 = placeLabel(new QLabel(QStringLiteral("LMB - Draw Line;   RMB - Erise Line"), this),
                        "Label1", 9, 9, 184, 15);
    Label2 = placeLabel(new QLabel(QStringLiteral("Output Curve"), this), "Label2", 268, 9, 72, 15);
    Label3 = placeLabel(
        new QLabel(QStringLiteral("Output Data - Copy it into your code (256 byte array)"), this),
        "Label3", 528, 9, 278, 15);

    Image1 = place(new RasterView(this), "Image1", 8, 31, 256, 256);
    // A press takes the keyboard focus, so the window's keys act on the drawing.
    Image1->setFocusPolicy(Qt::ClickFocus);
    connect(Image1, &RasterView::mouseDown, this,
            [this](QObject* sender, Qt::MouseButton button, Qt::MouseButtons held, int x, int y) {
                platform::guarded(this, [&] { Image1MouseDown(sender, button, held, x, y); });
            });
    connect(Image1, &RasterView::mouseMove, this,
            [this](QObject* sender, Qt::MouseButtons held, int x, int y) {
                platform::guarded(this, [&] { Image1MouseMove(sender, held, x, y); });
            });
    connect(Image1, &RasterView::mouseUp, this,
            [this](QObject* sender, Qt::MouseButton button, Qt::MouseButtons held, int x, int y) {
                platform::guarded(this, [&] { Image1MouseUp(sender, button, held, x, y); });
            });
    connect(Image1, &RasterView::mouseLeave, this, [this](QObject* sender) {
        platform::guarded(this, [&] { Image1MouseLeave(sender); });
    });

    auto* chart = new QChart;
    chart->legend()->hide();
    chart->setMargins(QMargins());
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setBackgroundRoundness(0);
    chart->setDropShadowEnabled(false);
    chart->setAnimationOptions(QChart::NoAnimation);
    Series1 = new QLineSeries(chart);
    Series1->setObjectName(QStringLiteral("Series1"));
    chart->addSeries(Series1);
    // After addSeries: the theme sets the series' pen when the series joins the chart.
    QPen pen = Series1->pen();
    pen.setWidth(2);
    Series1->setPen(pen);
    // The chart shows no text. Its hidden texts take the window's font, so that they load no
    // font face of their own at start.
    chart->setTitleFont(font());
    chart->legend()->setFont(font());
    // The axes wait for the first table (showProcessed): hidden, they take no room, and an empty
    // series draws nothing, so the first frame is the same without them.
    Chart1 = place(new PreviewChart(chart, this), "Chart1", 268, 31, 256, 256);
    Chart1->setRenderHint(QPainter::Antialiasing);
    Chart1->setRubberBand(QChartView::NoRubberBand);
    Chart1->setInteractive(false);
    Chart1->setFrameShape(QFrame::Box);

    Memo1 = place(new OutputMemo(this), "Memo1", 528, 30, 398, 287);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->viewport()->setCursor(Qt::PointingHandCursor);
    fitAllLines(Memo1, RasterBits::kSide / kEntriesPerLine);
    connect(Memo1, &OutputMemo::doubleClicked, this,
            [this] { platform::guarded(this, [this] { Memo1DblClick(Memo1); }); });
    Memo1->viewport()->installEventFilter(this);

    lbX = placeLabel(new QLabel(QStringLiteral("X"), this), "lbX", 8, 296, 7, 15);
    lbY = placeLabel(new QLabel(QStringLiteral("Y"), this), "lbY", 57, 296, 7, 15);

    btnClear = place(new QPushButton(QStringLiteral("Clear"), this), "btnClear", 192, 293, 72, 25);
    connect(btnClear, &QPushButton::clicked, this,
            [this] { platform::guarded(this, [this] { btnClearClick(btnClear); }); });
    cbAuto =
        place(new QCheckBox(QStringLiteral("Auto Process"), this), "cbAuto", 304, 294, 121, 21);
    cbAuto->setChecked(true);
    btnConvert =
        place(new QPushButton(QStringLiteral("Process"), this), "btnConvert", 448, 292, 75, 25);
    connect(btnConvert, &QPushButton::clicked, this,
            [this] { platform::guarded(this, [this] { btnConvertClick(btnConvert); }); });

    Label4 = placeLabel(new QLabel(QStringLiteral("Double Click to select all"), this), "Label4",
                        530, 319, 129, 15);
    Label4->installEventFilter(this);

    GroupBox1 =
        place(new QGroupBox(QStringLiteral(" Presets "), this), "GroupBox1", 9, 321, 400, 55);
    for (const Preset& p : presets()) {
        auto* button = place(new QPushButton(QString::fromLatin1(p.caption), GroupBox1), p.name,
                             p.left, kPresetButtonTop, p.width, kPresetButtonHeight);
        connect(button, &QPushButton::clicked, this,
                [this, code = p.code] { platform::guarded(this, [this, code] { preset(code); }); });
    }

    Button7 = place(new QPushButton(makerWebAddress(), this), "Button7", 530, 348, 390, 27);
    Button7->setFont(platform::layoutFont(QStringLiteral("Segoe UI"), 17));
    connect(Button7, &QPushButton::clicked, this,
            [this] { platform::guarded(this, [this] { Button7Click(Button7); }); });
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Label4 && event->type() == QEvent::MouseButtonDblClick) {
        platform::guarded(this, [this] { Memo1DblClick(Label4); });
        return true;
    }
    // A file dragged over the memo is the window's to open, not text to insert.
    if (watched == Memo1->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            if (auto* drag = static_cast<QDropEvent*>(event);
                !droppedFile(drag->mimeData()).isEmpty()) {
                if (event->type() == QEvent::Drop)
                    dropEvent(drag);
                else
                    drag->acceptProposedAction();
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    if (!droppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TForm1::dragMoveEvent(QDragMoveEvent* event) {
    if (!droppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
    const QString path = droppedFile(event->mimeData());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    platform::guarded(this, [&] { Files->open(path); });
}

void TForm1::closeEvent(QCloseEvent* event) {
    bool close = true;
    platform::guarded(this, [&] { close = Files->confirmClose(); });
    if (close)
        event->accept();
    else
        event->ignore();
}

void TForm1::updateCaption() {
    const TableSource& source = Document->source();
    const bool bank = Document->isBank();
    if (source.path.isEmpty() && !bank)
        return;
    const QString name =
        source.path.isEmpty() ? QStringLiteral("new bank") : QFileInfo(source.path).fileName();
    QString note = source.note;
    if (bank)
        note = QStringLiteral("%1, table %2 of %3")
                   .arg(Document->tableName(Document->currentTable()))
                   .arg(Document->currentTable() + 1)
                   .arg(Document->tableCount());
    QString title = fBaseTitle + QStringLiteral(" — ") + name + QStringLiteral("[*]");
    if (!note.isEmpty())
        title += QStringLiteral(" (") + note + u')';
    setWindowTitle(title);
    setWindowModified(Document->isModified());
}

void TForm1::showBank() {
    if (!Document->isBank()) {
        if (Bank)
            Bank->hide();
        return;
    }
    if (!Bank) {
        Bank = new BankStrip(
            Document, this,
            QList<QAction*>{undoAction, redoAction, Files->saveAction(), Files->saveAsAction()} +
                tableKeys,
            Files->newBankAction());
        // Beside the designer, where the screen has room, else at its left.
        const QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect();
        QPoint at = frameGeometry().topRight() + QPoint(8, 0);
        if (!screen.isEmpty() && at.x() + Bank->width() > screen.right())
            at.setX(std::max(screen.left(), frameGeometry().left() - Bank->width() - 8));
        Bank->move(at);
    }
    Bank->refresh();
    if (!Bank->isVisible())
        Bank->show();
}

void TForm1::showMemoMenu(const QPoint& pos) {
    QMenu* menu = Memo1->createStandardContextMenu(pos);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* first = menu->actions().value(0);
    menu->insertAction(first, Files->openAction());
    menu->insertAction(first, Files->saveAsAction());
    menu->insertSeparator(first);
    Tools->addToMemoMenu(menu);
    menu->popup(Memo1->viewport()->mapToGlobal(pos));
}

void TForm1::takeFocusFromMemo() {
    if (Memo1->hasFocus())
        Image1->setFocus(Qt::OtherFocusReason);
}

void TForm1::FormCreate(QObject*) {
    fPenColor = platform::clYellow;
    fBrushColor = platform::clBlack;
    // The document's raster starts filled with the brush; the view shows it.
    Document = new TableDocument(fPenColor, fBrushColor, this);
    Document->raster().setPalette(palette());
    Image1->setCanvas(&Document->raster());
}

void TForm1::process() {
    Document->process();
}

void TForm1::showProcessed() {
    const std::vector<Entry>& entries = Document->entries();
    QList<QPointF> points;
    points.reserve(static_cast<qsizetype>(entries.size()));
    for (const Entry& e : entries)
        points.append(QPointF(static_cast<qreal>(points.size()), e.chartY));
    if (!fAxisX)
        fAxisX = addHiddenAxes(Series1, font());
    // A third colour on the raster can give more points than columns; the X axis follows them.
    fAxisX->setRange(0, qMax<qsizetype>(points.size() - 1, 1));
    // One replace, one repaint, instead of a repaint per point.
    Series1->replace(points);

    Memo1->setPlainText(buildLines(entries).join(u'\n'));
}

void TForm1::preset(int preset_code) {
    const std::span<const Preset> all = presets();
    if (preset_code < 0 || preset_code >= static_cast<int>(all.size()))
        return;
    takeFocusFromMemo();
    const Preset& p = all[static_cast<size_t>(preset_code)];
    Document->applyTable(presetValues(p), QString::fromLatin1(p.caption));
}

void TForm1::Image1MouseDown(QObject*, Qt::MouseButton, Qt::MouseButtons held, int x, int y) {
    takeFocusFromMemo();
    // The buttons held decide, not the one that went down: with both held the left one wins.
    if (held & Qt::LeftButton)
        Document->beginStroke(QPoint(x, y), TableDocument::Stroke::Draw);
    else if (held & Qt::RightButton)
        Document->beginStroke(QPoint(x, y), TableDocument::Stroke::Erase);
}

void TForm1::Image1MouseMove(QObject*, Qt::MouseButtons, int x, int y) {
    Document->strokeTo(QPoint(x, y));
    setCaption(lbX, QStringLiteral("X= ") + QString::number(x));
    setCaption(lbY, QStringLiteral("Y= ") + QString::number(Image1->height() - y - 1));
}

void TForm1::Image1MouseUp(QObject*, Qt::MouseButton, Qt::MouseButtons, int, int) {
    Document->endStroke();
}

void TForm1::Image1MouseLeave(QObject*) {
    setCaption(lbX, QStringLiteral("X"));
    setCaption(lbY, QStringLiteral("Y"));
}

void TForm1::btnClearClick(QObject*) {
    takeFocusFromMemo();
    Document->clear();
}

void TForm1::btnConvertClick(QObject*) {
    Document->processDrawing();
}

void TForm1::Memo1DblClick(QObject*) {
    Memo1->selectAll();
}

void TForm1::Button7Click(QObject*) {
    OpenLink(donationAddress());
}

} // namespace tabulor
