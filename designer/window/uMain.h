// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Color.h"

#include <QKeySequence>
#include <QList>
#include <QWidget>

QT_BEGIN_NAMESPACE
class QAction;
class QChartView;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineSeries;
class QPlainTextEdit;
class QPushButton;
class QValueAxis;
QT_END_NAMESPACE

namespace tabulor {

class BankStrip;
class OutputMemo;
class RasterView;
class TableCommands;
class TableDocument;
class ToolCommands;

// The keys of Redo: the platform's, and Ctrl+Y and Ctrl+Shift+Z wherever the platform lacks one.
QList<QKeySequence> redoKeys();

// The designer window: draw one period of a waveform on Image1 (or pick a preset) and read it
// back as a 256-entry table, shown in Chart1 and as text in Memo1.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);

    // Reads and thins the raster, then replaces the chart's points and the memo's text.
    void process();
    // Replaces the drawing with the curve of preset `preset_code` (its place in presets()) and
    // processes it, as one undo step.
    void preset(int preset_code);

    platform::TColor penColor() const { return fPenColor; }
    platform::TColor brushColor() const { return fBrushColor; }

    // The models behind the window, for the program's start and for what drives the window from
    // outside (tests, benches). The controls stay the window's own: find them by object name.
    TableDocument* document() const { return Document; }
    TableCommands* fileCommands() const { return Files; }
    ToolCommands* toolCommands() const { return Tools; }

protected:
    // Double-clicks on Label4 go to Memo1DblClick; files dropped on the memo open.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate(QObject* sender);
    void Image1MouseDown(QObject* sender, Qt::MouseButton button, Qt::MouseButtons held, int x,
                         int y);
    void Image1MouseMove(QObject* sender, Qt::MouseButtons held, int x, int y);
    void Image1MouseUp(QObject* sender, Qt::MouseButton button, Qt::MouseButtons held, int x,
                       int y);
    void Image1MouseLeave(QObject* sender);
    void btnClearClick(QObject* sender);
    void btnConvertClick(QObject* sender);
    void Memo1DblClick(QObject* sender);
    void Button7Click(QObject* sender);

    // A drawing action moves the keyboard focus off the memo, so that the window's undo and redo
    // keys act on the drawing rather than on the memo's text.
    void takeFocusFromMemo();

    void createControls();
    void createCommands();
    // Chart1 and Memo1 show the table the document's last process() made.
    void showProcessed();
    void updateCaption();
    // The bank strip shown beside the window while the document is a bank, hidden otherwise.
    void showBank();
    void showMemoMenu(const QPoint& pos);

    // The controls, by the names their handlers carry; each has that name as its object name.
    // The preset buttons in GroupBox1 are made from the presets table and named by it.
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    RasterView* Image1 = nullptr;
    QChartView* Chart1 = nullptr;
    QLineSeries* Series1 = nullptr;
    OutputMemo* Memo1 = nullptr;
    QLabel* lbX = nullptr;
    QLabel* lbY = nullptr;
    QPushButton* btnClear = nullptr;
    QCheckBox* cbAuto = nullptr;
    QPushButton* btnConvert = nullptr;
    QLabel* Label4 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QPushButton* Button7 = nullptr;
    // The table, its file and its undo history; and the file commands on it.
    TableDocument* Document = nullptr;
    TableCommands* Files = nullptr;
    // Undo and redo of the drawing, with the platform's standard keys.
    QAction* undoAction = nullptr;
    QAction* redoAction = nullptr;
    // The tool window (made when first opened) and typed tables.
    ToolCommands* Tools = nullptr;
    // The tables of a bank, made when the first bank opens; Ctrl+1…Ctrl+9, Ctrl+PgUp/PgDn.
    BankStrip* Bank = nullptr;
    QList<QAction*> tableKeys;

    QString fBaseTitle;
    platform::TColor fPenColor = platform::clBlack;
    platform::TColor fBrushColor = platform::clBlack;
    QValueAxis* fAxisX = nullptr;
};

} // namespace tabulor
