#pragma once

#include "Color.h"

#include <QWidget>

QT_BEGIN_NAMESPACE
class QChartView;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineSeries;
class QPushButton;
class QValueAxis;
QT_END_NAMESPACE

namespace tabulor {

class ClickLabel;
class OutputMemo;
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
    // Replaces the drawing with preset curve `preset_code` (0..5, see PresetCode) and processes it.
    void preset(int preset_code);

    platform::TColor penColor() const { return fPenColor; }
    platform::TColor brushColor() const { return fBrushColor; }

    // The controls, by the names the handlers and the user's manual know them by.
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    RasterView* Image1;
    QChartView* Chart1;
    QLineSeries* Series1;
    OutputMemo* Memo1;
    QLabel* lbX;
    QLabel* lbY;
    QPushButton* btnClear;
    QCheckBox* cbAuto;
    QPushButton* btnConvert;
    ClickLabel* Label4;
    QGroupBox* GroupBox1;
    QPushButton* btnSIN;
    QPushButton* btnTRIANGLE;
    QPushButton* btnSAW;
    QPushButton* btnREVSAW;
    QPushButton* btnSQR;
    QPushButton* btnECG;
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
    void btnSINClick(QObject* sender);
    void btnTRIANGLEClick(QObject* sender);
    void btnSAWClick(QObject* sender);
    void btnREVSAWClick(QObject* sender);
    void btnSQRClick(QObject* sender);
    void btnECGClick(QObject* sender);
    void Memo1DblClick(QObject* sender);
    void Button7Click(QObject* sender);

private:
    void createControls();

    platform::TColor fPenColor = platform::clBlack;
    platform::TColor fBrushColor = platform::clBlack;
    // True from a stroke's start until the next button release over the image.
    bool Drawing = false;
    QValueAxis* fAxisX = nullptr;
};

} // namespace tabulor
