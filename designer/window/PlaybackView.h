// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "designer/wave/Playback.h"
#include "designer/raster/WaveTable.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>
#include <optional>

QT_BEGIN_NAMESPACE
class QChartView;
class QDoubleSpinBox;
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

    // The setup the fields show.
    DdsSetup setup() const;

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
    QLineSeries* floorSeries;
    QScatterSeries* spurSeries;
    QLabel* spurLabel;
    QLabel* methodLabel;

protected:
    void showEvent(QShowEvent* event) override;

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
    void startSpectrum(const WaveTable& table, const DdsSetup& setup);
    void spectrumDone();
    void showSpectrum();
    void bandLimit();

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
    Spectrum m_spectrum;
    std::optional<WaveTable> m_spectrumTable;
    DdsSetup m_spectrumSetup;
    int m_runs = 0;
    QValueAxis* m_waveTime = nullptr;
    QValueAxis* m_spectrumFreq = nullptr;
};

} // namespace tabulor
