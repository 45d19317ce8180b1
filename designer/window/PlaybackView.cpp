// SPDX-License-Identifier: GPL-3.0-or-later
#include "designer/window/PlaybackView.h"

#include "designer/document/TableDocument.h"
#include "platform/Background.h"
#include "platform/Settings.h"

#include <QChart>
#include <QChartView>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPushButton>
#include <QScatterSeries>
#include <QSettings>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <memory>

namespace tabulor {

namespace {

// The waveform chart spans this many periods of the asked frequency and draws at most this many
// DAC samples: beyond, every n-th sample stands for the n it is one of, which at that density
// are less than a pixel apart anyway.
constexpr int kWavePeriods = 3;
constexpr int kMaxDrawnSamples = 600;
// The spectrum chart reaches below the floor, so that the floor line stands clear of the axis
// and each line can be drawn as a stem up from the axis.
constexpr double kSpectrumBottomDbc = -90;

constexpr char kFreqKey[] = "playback/frequency";
constexpr char kRateKey[] = "playback/sampleRate";
constexpr char kBitsKey[] = "playback/accumulatorBits";

// A unit for an axis that spans up to `span` of a quantity: the scale to divide by and its name.
struct Unit {
    double scale;
    QString name;
};

Unit timeUnit(double span) {
    if (span < 1e-3)
        return {1e-6, QStringLiteral("µs")};
    if (span < 1)
        return {1e-3, QStringLiteral("ms")};
    return {1, QStringLiteral("s")};
}

Unit frequencyUnit(double span) {
    if (span >= 1e6)
        return {1e6, QStringLiteral("MHz")};
    if (span >= 1e3)
        return {1e3, QStringLiteral("kHz")};
    return {1, QStringLiteral("Hz")};
}

QValueAxis* addAxis(QChart* chart, Qt::Alignment where, double from, double to) {
    auto* axis = new QValueAxis(chart);
    axis->setRange(from, to);
    chart->addAxis(axis, where);
    return axis;
}

QChart* newChart() {
    auto* chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignBottom);
    return chart;
}

} // namespace

PlaybackView::PlaybackView(TableDocument* document, QWidget* parent)
    : QWidget(parent), m_document(document) {
    createControls();
    restoreSetup();
    // A zero timeout: whatever arrives in the same turn of the event loop (a preset, a slider's
    // burst) is shown once.
    m_worker.setMaxThreadCount(1);
    m_due.setSingleShot(true);
    m_due.setInterval(0);
    connect(&m_due, &QTimer::timeout, this, &PlaybackView::refresh);
    connect(&m_watcher, &QFutureWatcher<Spectrum>::finished, this, &PlaybackView::spectrumDone);
    if (m_document)
        connect(m_document, &TableDocument::processed, this, &PlaybackView::schedule);
    // Only what the user changes is stored: connected after the stored values were shown.
    for (QDoubleSpinBox* field : {frequencyField, rateField})
        connect(field, &QDoubleSpinBox::valueChanged, this, [this] {
            storeSetup();
            schedule();
        });
    connect(bitsField, &QSpinBox::valueChanged, this, [this] {
        storeSetup();
        schedule();
    });
    connect(bandLimitButton, &QPushButton::clicked, this, &PlaybackView::bandLimit);
    m_due.start();
}

void PlaybackView::createControls() {
    const DdsSetup defaults;
    frequencyField = new QDoubleSpinBox(this);
    frequencyField->setObjectName(QStringLiteral("frequencyField"));
    frequencyField->setDecimals(3);
    frequencyField->setRange(0.001, 1e9);
    frequencyField->setValue(defaults.freq);
    rateField = new QDoubleSpinBox(this);
    rateField->setObjectName(QStringLiteral("rateField"));
    rateField->setDecimals(3);
    rateField->setRange(1, 1e10);
    rateField->setValue(defaults.rate);
    for (QDoubleSpinBox* field : {frequencyField, rateField}) {
        field->setSuffix(QStringLiteral(" Hz"));
        field->setGroupSeparatorShown(true);
        // Typing a number computes once it is entered, not at every digit.
        field->setKeyboardTracking(false);
    }
    bitsField = new QSpinBox(this);
    bitsField->setObjectName(QStringLiteral("bitsField"));
    bitsField->setRange(kMinAccumulatorBits, kMaxAccumulatorBits);
    bitsField->setValue(defaults.bits);
    bitsField->setKeyboardTracking(false);
    bandLimitButton = new QPushButton(QStringLiteral("Band-limit for f"), this);
    bandLimitButton->setToolTip(QStringLiteral(
        "Replace the table by a copy without the harmonics that fold back at f (one undo step)"));

    // Two rows, so the page stays narrow enough to stand beside the designer.
    auto* fields = new QGridLayout;
    const auto labelled = [&](const QString& text, QWidget* field, int row, int column) {
        auto* label = new QLabel(text, this);
        label->setBuddy(field);
        fields->addWidget(label, row, column);
        fields->addWidget(field, row, column + 1);
    };
    labelled(QStringLiteral("&Frequency f:"), frequencyField, 0, 0);
    labelled(QStringLiteral("Sample &rate Fs:"), rateField, 0, 2);
    labelled(QStringLiteral("Accumulator &bits N:"), bitsField, 1, 0);
    fields->addWidget(bandLimitButton, 1, 2, 1, 2);
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(3, 1);

    producedLabel = new QLabel(this);
    producedLabel->setObjectName(QStringLiteral("producedLabel"));
    producedLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    producedLabel->setWordWrap(true);

    QChart* wave = newChart();
    dacSeries = new QLineSeries(wave);
    dacSeries->setName(QStringLiteral("DAC output"));
    idealSeries = new QLineSeries(wave);
    idealSeries->setName(QStringLiteral("the table at f (ideal)"));
    idealSeries->setPen(QPen(QColor(0x9a, 0x9a, 0x9a), 1.5, Qt::DashLine));
    dacSeries->setPen(QPen(QColor(0x1f, 0x5f, 0xbf), 2));
    wave->addSeries(idealSeries);
    wave->addSeries(dacSeries);
    m_waveTime = addAxis(wave, Qt::AlignBottom, 0, 1);
    QValueAxis* value = addAxis(wave, Qt::AlignLeft, 0, 255);
    value->setTitleText(QStringLiteral("DAC value"));
    value->setTickCount(3);
    value->setLabelFormat(QStringLiteral("%d"));
    for (QLineSeries* s : {dacSeries, idealSeries}) {
        s->attachAxis(m_waveTime);
        s->attachAxis(value);
    }
    waveChart = new QChartView(wave, this);
    waveChart->setRenderHint(QPainter::Antialiasing);
    waveChart->setMinimumSize(420, 220);

    QChart* spectrum = newChart();
    harmonicSeries = new QLineSeries(spectrum);
    harmonicSeries->setName(QStringLiteral("harmonics of f"));
    harmonicSeries->setPen(QPen(QColor(0x1f, 0x5f, 0xbf), 1.5));
    aliasSeries = new QLineSeries(spectrum);
    aliasSeries->setName(QStringLiteral("aliases (folded back)"));
    aliasSeries->setPen(QPen(QColor(0xd0, 0x30, 0x20), 1.5));
    floorSeries = new QLineSeries(spectrum);
    floorSeries->setName(QStringLiteral("%1 dBc floor").arg(kReportFloorDbc));
    floorSeries->setPen(QPen(Qt::black, 1.5, Qt::DashLine));
    spurSeries = new QScatterSeries(spectrum);
    spurSeries->setName(QStringLiteral("worst spur"));
    spurSeries->setMarkerSize(9);
    spurSeries->setColor(QColor(0xff, 0xc0, 0x00));
    spurSeries->setBorderColor(Qt::black);
    // The floor and the worst spur over the lines, which can cover the floor at 24 bits.
    for (QXYSeries* s :
         std::initializer_list<QXYSeries*>{harmonicSeries, aliasSeries, floorSeries, spurSeries})
        spectrum->addSeries(s);
    m_spectrumFreq = addAxis(spectrum, Qt::AlignBottom, 0, 1);
    QValueAxis* level = addAxis(spectrum, Qt::AlignLeft, kSpectrumBottomDbc, 0);
    level->setTitleText(QStringLiteral("level, dBc"));
    // A label every 20 dB from 0 down, the floor among them; a line every 10 dB.
    level->setTickType(QValueAxis::TicksDynamic);
    level->setTickAnchor(0);
    level->setTickInterval(20);
    level->setMinorTickCount(1);
    level->setLabelFormat(QStringLiteral("%.0f"));
    for (QXYSeries* s :
         std::initializer_list<QXYSeries*>{floorSeries, harmonicSeries, aliasSeries, spurSeries}) {
        s->attachAxis(m_spectrumFreq);
        s->attachAxis(level);
    }
    spectrumChart = new QChartView(spectrum, this);
    spectrumChart->setRenderHint(QPainter::Antialiasing);
    spectrumChart->setMinimumSize(420, 240);

    spurLabel = new QLabel(this);
    spurLabel->setWordWrap(true);
    spurLabel->setObjectName(QStringLiteral("spurLabel"));
    spurLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    methodLabel = new QLabel(this);
    methodLabel->setObjectName(QStringLiteral("methodLabel"));
    methodLabel->setWordWrap(true);
    QFont small = methodLabel->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    methodLabel->setFont(small);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(producedLabel);
    layout->addWidget(waveChart, 1);
    layout->addWidget(spectrumChart, 1);
    layout->addWidget(spurLabel);
    layout->addWidget(methodLabel);
}

void PlaybackView::restoreSetup() {
    const std::unique_ptr<QSettings> settings = platform::openSettings();
    if (!settings)
        return;
    // A stored value the field cannot hold (edited by hand, from another version) is ignored.
    const auto restore = [&](const char* key, QDoubleSpinBox* field) {
        bool ok = false;
        const double v = settings->value(QLatin1String(key)).toDouble(&ok);
        if (ok && std::isfinite(v) && v >= field->minimum() && v <= field->maximum())
            field->setValue(v);
    };
    restore(kFreqKey, frequencyField);
    restore(kRateKey, rateField);
    bool ok = false;
    const int bits = settings->value(QLatin1String(kBitsKey)).toInt(&ok);
    if (ok && bits >= bitsField->minimum() && bits <= bitsField->maximum())
        bitsField->setValue(bits);
}

void PlaybackView::storeSetup() {
    if (const std::unique_ptr<QSettings> settings = platform::openSettings()) {
        const DdsSetup s = setup();
        settings->setValue(QLatin1String(kFreqKey), s.freq);
        settings->setValue(QLatin1String(kRateKey), s.rate);
        settings->setValue(QLatin1String(kBitsKey), s.bits);
    }
}

DdsSetup PlaybackView::setup() const {
    return DdsSetup{frequencyField->value(), rateField->value(), bitsField->value()};
}

void PlaybackView::schedule() {
    ++m_wanted;
    // Hidden (another page of the tool window, or the window closed), the view leaves a moving
    // slider alone and catches up when it is shown.
    if (isVisible() && !m_due.isActive())
        m_due.start();
}

void PlaybackView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_shown != m_wanted && !m_due.isActive() && !m_watcher.isRunning())
        m_due.start();
}

void PlaybackView::refresh() {
    m_due.stop();
    const std::optional<WaveTable> table =
        m_document ? m_document->table() : std::optional<WaveTable>();
    const DdsSetup s = setup();
    showWave(table, s);
    if (m_watcher.isRunning())
        return; // spectrumDone() finds its result stale and comes back here
    if (!table || !checkDds(s).isEmpty()) {
        m_spectrum = Spectrum{};
        m_spectrum.error = checkDds(s);
        m_spectrumTable = table;
        m_spectrumSetup = s;
        m_shown = m_wanted;
        showSpectrum();
        return;
    }
    startSpectrum(*table, s);
}

void PlaybackView::showWave(const std::optional<WaveTable>& table, const DdsSetup& s) {
    const QString error = checkDds(s);
    if (!error.isEmpty())
        producedLabel->setText(QStringLiteral("Cannot play: %1").arg(error));
    else
        producedLabel->setText(producedSummary(s));
    const bool playable = table && error.isEmpty();
    bandLimitButton->setEnabled(playable && bandLimited(*table, s) != *table);
    if (!playable) {
        dacSeries->clear();
        idealSeries->clear();
        return;
    }

    const double span = kWavePeriods / s.freq;
    const Unit unit = timeUnit(span);
    const double samples = std::ceil(span * s.rate);
    const auto stride = std::uint64_t(std::max(1.0, std::ceil(samples / kMaxDrawnSamples)));
    const int count = int(std::ceil(samples / double(stride)));
    const std::vector<std::uint8_t> dac = dacSamples(*table, s, count, stride);
    QList<QPointF> points;
    points.reserve(qsizetype(dac.size()) * 2);
    // Each sample is held for `stride` sample periods.
    for (size_t i = 0; i < dac.size(); ++i) {
        const double from = double(i * stride) / s.rate / unit.scale;
        const double to = double((i + 1) * stride) / s.rate / unit.scale;
        points << QPointF(from, dac[i]) << QPointF(to, dac[i]);
    }
    dacSeries->replace(points);

    // The table played at exactly the asked frequency: a line through the entries, whose own
    // steps (256 a period) would be narrower than a pixel.
    points.clear();
    const int entries = kWavePeriods * 256;
    points.reserve(entries + 1);
    for (int c = 0; c <= entries; ++c)
        points << QPointF(c / (256 * s.freq) / unit.scale, (*table)[size_t(c % 256)]);
    idealSeries->replace(points);
    m_waveTime->setRange(0, span / unit.scale);
    m_waveTime->setTitleText(
        stride == 1
            ? QStringLiteral("time, %1").arg(unit.name)
            : QStringLiteral("time, %1 (every %2th DAC sample drawn)").arg(unit.name).arg(stride));
}

void PlaybackView::startSpectrum(const WaveTable& table, const DdsSetup& s) {
    m_running = m_wanted;
    m_runningTable = table;
    m_runningSetup = s;
    ++m_runs;
    m_watcher.setFuture(
        platform::runInBackground([table, s] { return spectrum(table, s); }, &m_worker));
}

void PlaybackView::spectrumDone() {
    if (m_running != m_wanted) {
        // Something changed while it ran: the newest request goes next, unless the timer that
        // will start it is already waiting.
        if (!m_due.isActive())
            refresh();
        return;
    }
    m_spectrum = m_watcher.result();
    m_spectrumTable = m_runningTable;
    m_spectrumSetup = m_runningSetup;
    m_shown = m_running;
    showSpectrum();
}

void PlaybackView::showSpectrum() {
    const Spectrum& sp = m_spectrum;
    const DdsSetup& s = m_spectrumSetup;
    harmonicSeries->clear();
    aliasSeries->clear();
    floorSeries->clear();
    spurSeries->clear();
    if (!m_spectrumTable) {
        spurLabel->setText(QStringLiteral("No table: process the drawing first."));
        methodLabel->clear();
        emit updated();
        return;
    }
    if (!sp.error.isEmpty()) {
        spurLabel->clear();
        methodLabel->clear();
        emit updated();
        return;
    }
    const Unit unit = frequencyUnit(s.rate / 2);
    m_spectrumFreq->setRange(0, s.rate / 2 / unit.scale);
    m_spectrumFreq->setTitleText(QStringLiteral("frequency, %1 (up to Fs/2)").arg(unit.name));

    // Every line is a stem up from the axis; the way from one stem to the next runs along the
    // axis itself, so one series holds all the lines of a kind.
    QList<QPointF> harmonics, aliases;
    for (const SpectralLine& l : sp.lines) {
        QList<QPointF>& to = l.kind == LineKind::Alias ? aliases : harmonics;
        const double x = l.freq / unit.scale;
        to << QPointF(x, kSpectrumBottomDbc) << QPointF(x, l.level)
           << QPointF(x, kSpectrumBottomDbc);
    }
    harmonicSeries->replace(harmonics);
    aliasSeries->replace(aliases);
    floorSeries->replace(
        {QPointF(0, kReportFloorDbc), QPointF(s.rate / 2 / unit.scale, kReportFloorDbc)});

    if (sp.lines.empty())
        spurLabel->setText(QStringLiteral("A flat table: no line at all."));
    else if (sp.worstSpur) {
        spurSeries->append(sp.worstSpur->freq / unit.scale, sp.worstSpur->level);
        spurLabel->setText(QStringLiteral("Worst spur: %1, %2 dBc (%3)")
                               .arg(hertzText(sp.worstSpur->freq),
                                    QString::number(sp.worstSpur->level, 'f', 1),
                                    lineName(*sp.worstSpur)));
    } else
        spurLabel->setText(QStringLiteral("Worst spur: none above %1 dBc").arg(kReportFloorDbc));

    QString method =
        QStringLiteral("Exact line spectrum of one output period: the output repeats after "
                       "P = %1 samples, so its lines lie %2 apart and no window is needed (%3).")
            .arg(sp.period)
            .arg(hertzText(s.rate / double(sp.period)),
                 sp.onePeriodFft ? QStringLiteral("FFT of the whole period")
                                 : QStringLiteral("closed form of the same DFT"));
    if (sp.reference > 1)
        method += QStringLiteral(" Levels are relative to harmonic %1, the strongest line.")
                      .arg(sp.reference);
    if (sp.linesAboveFloor > sp.lines.size())
        method += QStringLiteral(" %1 weaker lines above %2 dBc are not drawn.")
                      .arg(sp.linesAboveFloor - sp.lines.size())
                      .arg(kReportFloorDbc);
    methodLabel->setText(method);
    methodLabel->setToolTip(
        QStringLiteral(
            "Levels include the DAC's hold (sinc droop) and are relative to the strongest line. A "
            "harmonic k lies below Fs/2 where it belongs; an alias is a harmonic from above Fs/2 "
            "folded back. Lines below %1 dBc are left out.")
            .arg(kReportFloorDbc));
    emit updated();
}

void PlaybackView::bandLimit() {
    if (!m_document)
        return;
    const std::optional<WaveTable> table = m_document->table();
    const DdsSetup s = setup();
    if (!table || !checkDds(s).isEmpty())
        return;
    const WaveTable limited = bandLimited(*table, s);
    if (limited != *table)
        m_document->applyTable(limited, QStringLiteral("Band-limit for f"));
}

} // namespace tabulor
