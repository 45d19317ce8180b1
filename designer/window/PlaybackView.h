// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "designer/raster/WaveTable.h"
#include "designer/wave/Playback.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>
#include <optional>

QT_BEGIN_NAMESPACE
class QAbstractAxis;
class QChartView;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLogValueAxis;
class QRubberBand;
class QLabel;
class QLineSeries;
class QPushButton;
class QScatterSeries;
class QSpinBox;
class QValueAxis;
QT_END_NAMESPACE

namespace tabulor {

class TableDocument;

// What the generator will really play from the document's table: for an output frequency, a
// sample rate and an accumulator width, the DAC's output over a few periods beside the ideal
// wave, the frequency actually produced, and the spectrum with its worst spur. It follows the
// document: every new table is shown again.
//
// The spectrum can take tens of milliseconds (a random table at 24 bits), so it is computed on a
// worker thread, one computation at a time: changes that arrive meanwhile are coalesced into one
// request for the newest table and setup, and a result that is no longer the newest is dropped.
class PlaybackView : public QWidget {
    Q_OBJECT
public:
    explicit PlaybackView(TableDocument* document, QWidget* parent = nullptr);

    // The setup the fields show. The firmware's rate, 16 MHz / 11, has no exact decimal form:
    // the field's rounding of it stands for it.
    DdsSetup setup() const;
    // How far up the spectrum chart reaches.
    SpectrumRange range() const;
    // The frequency span the chart shows, in hertz: the range, or the part zoomed into.
    std::pair<double, double> frequencySpan() const;
    // Zooms the frequency axis into [from, to] Hz (kept within the range); resetZoom shows the
    // whole range again.
    void zoomFrequency(double from, double to);
    void resetZoom();

    // Shows the document's table for the fields' setup at once, rather than when the event loop
    // comes round to it; the spectrum follows from the worker.
    void refresh();
    // True while the view waits for a spectrum.
    bool computing() const { return m_watcher.isRunning() || m_shown != m_wanted; }
    // What the spectrum chart shows, and for which table and setup; empty before the first.
    const Spectrum& shownSpectrum() const { return m_spectrum; }
    const std::optional<WaveTable>& shownTable() const { return m_spectrumTable; }
    const DdsSetup& shownSetup() const { return m_spectrumSetup; }
    // How many spectra were started on the worker.
    int spectrumRuns() const { return m_runs; }
    // The worker: a pool of one thread of the view's own, apart from the global pool that Qt's
    // painting uses too.
    QThreadPool* spectrumWorker() { return &m_worker; }

    QDoubleSpinBox* frequencyField;
    QDoubleSpinBox* rateField;
    QSpinBox* bitsField;
    QPushButton* bandLimitButton;
    QLabel* producedLabel;
    QChartView* waveChart;
    QLineSeries* dacSeries;
    QLineSeries* idealSeries;
    QChartView* spectrumChart;
    QLineSeries* harmonicSeries;
    QLineSeries* aliasSeries;
    QLineSeries* imageSeries;
    QLineSeries* floorSeries;
    QScatterSeries* spurSeries;
    QLabel* spurLabel;
    QLabel* methodLabel;
    QComboBox* rangeField;
    QCheckBox* logFrequencyBox;
    QSpinBox* bottomField; // the level axis reaches down to this many dBc
    QPushButton* resetZoomButton;
    QLabel* hoverLabel; // the line under the pointer

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // The view shows the newest table and setup, spectrum included.
    void updated();

private:
    void createControls();
    void restoreSetup();
    void storeSetup();
    // Something the view depends on changed: a refresh is due.
    void schedule();
    void showWave(const std::optional<WaveTable>& table, const DdsSetup& setup);
    void startSpectrum(const WaveTable& table, const DdsSetup& setup, SpectrumRange range,
                       double floorDbc);
    void spectrumDone();
    void showSpectrum();
    void clearSpectrumChart();
    void bandLimit();
    // The axes of the spectrum chart for the shown spectrum, the zoom and the choices.
    void applyFrequencyAxis();
    double frequencyAt(QPointF viewportPos) const;
    void showLineNear(QPointF viewportPos);
    double floorDbc() const;

    QPointer<TableDocument> m_document;
    QTimer m_due;
    QFutureWatcher<Spectrum> m_watcher;
    // Destroyed first: waits for a computation still running, which holds no part of the view.
    QThreadPool m_worker;
    // Requests are numbered: m_wanted is the newest, m_running the one on the worker, m_shown
    // the one the charts show.
    quint64 m_wanted = 1;
    quint64 m_running = 0;
    quint64 m_shown = 0;
    std::optional<WaveTable> m_runningTable;
    DdsSetup m_runningSetup;
    double m_runningFloor = 0;
    double m_shownFloor = 0;
    Spectrum m_spectrum;
    std::optional<WaveTable> m_spectrumTable;
    DdsSetup m_spectrumSetup;
    int m_runs = 0;
    QValueAxis* m_waveTime = nullptr;
    QValueAxis* m_spectrumFreq = nullptr;
    QLogValueAxis* m_spectrumLogFreq = nullptr;
    QValueAxis* m_level = nullptr;
    // Hz, while zoomed in.
    std::optional<std::pair<double, double>> m_zoom;
    double m_unitScale = 1; // the frequency axis counts in this many hertz
    QRubberBand* m_rubberBand = nullptr;
    std::optional<double> m_dragFrom; // viewport x where a drag began
};

} // namespace tabulor
