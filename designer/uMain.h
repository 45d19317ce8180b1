// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Color.h"

#include <QWidget>

QT_BEGIN_NAMESPACE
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

class RasterView;
class TableCommands;

// The designer window: draw one period of a waveform on Image1 (or pick a preset) and read it
// back as a 256-entry table, shown in Chart1 and as text in Memo1.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);

    // Reads and thins the raster, then replaces the chart's points and the memo's text.
    void process();
    // Replaces the drawing with the curve of preset `preset_code` (its place in presets()) and
    // processes it.
    void preset(int preset_code);

    platform::TColor penColor() const { return fPenColor; }
    platform::TColor brushColor() const { return fBrushColor; }

    // The controls, by the names their handlers carry. The preset buttons in GroupBox1 are made
    // from the presets table and found by their object names.
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    RasterView* Image1;
    QChartView* Chart1;
    QLineSeries* Series1;
    QPlainTextEdit* Memo1;
    QLabel* lbX;
    QLabel* lbY;
    QPushButton* btnClear;
    QCheckBox* cbAuto;
    QPushButton* btnConvert;
    QLabel* Label4;
    QGroupBox* GroupBox1;
    QPushButton* Button7;
    // Files, undo and redo.
    TableCommands* Files;

    void FormCreate(QObject* sender);
    void Image1MouseDown(QObject* sender, Qt::MouseButton button, Qt::MouseButtons shift, int x,
                         int y);
    void Image1MouseMove(QObject* sender, Qt::MouseButtons shift, int x, int y);
    void Image1MouseUp(QObject* sender, Qt::MouseButton button, Qt::MouseButtons shift, int x,
                       int y);
    void Image1MouseLeave(QObject* sender);
    void btnClearClick(QObject* sender);
    void btnConvertClick(QObject* sender);
    void Memo1DblClick(QObject* sender);
    void Button7Click(QObject* sender);

protected:
    // Double-clicks on the memo and on Label4 go to Memo1DblClick.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();

    platform::TColor fPenColor = platform::clBlack;
    platform::TColor fBrushColor = platform::clBlack;
    // True from a stroke's start until the next button release over the image.
    bool Drawing = false;
    QValueAxis* fAxisX = nullptr;
};

} // namespace tabulor
