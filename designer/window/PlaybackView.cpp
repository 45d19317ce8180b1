// SPDX-License-Identifier: GPL-3.0-or-later
#include "designer/window/PlaybackView.h"

#include "designer/document/TableDocument.h"
#include "platform/Background.h"
#include "platform/Settings.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QMouseEvent>
#include <QPushButton>
#include <QRubberBand>
#include <QScatterSeries>
#include <QSettings>
#include <QSpinBox>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>
#include <QWheelEvent>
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
// and each line can be drawn as a stem up from the axis. The user may move the bottom; the floor
// follows it down when it goes below the report's floor.
constexpr int kSpectrumBottomDbc = -90;
constexpr int kFloorBelowBottomDb = 10;
// One notch of the wheel narrows the frequency span by this factor.
constexpr double kWheelZoom = 1.25;
// A drag shorter than this (pixels) is a click, not a range.
constexpr int kMinDragPixels = 4;
// The pointer names a stem within this many pixels of it.
constexpr double kHoverPixels = 6;

// The names under which storeSetup() writes and restoreSetup() reads the fields. Renaming one
// loses what users have stored under the old name.
constexpr char kFreqKey[] = "playback/frequency";
constexpr char kRateKey[] = "playback/sampleRate";
constexpr char kBitsKey[] = "playback/accumulatorBits";
constexpr char kRangeKey[] = "playback/spectrumRange";
constexpr char kLogKey[] = "playback/logFrequency";
constexpr char kBottomKey[] = "playback/levelBottom";

// The value a field holding `decimals` decimals shows for v.
double shownAs(double v, int decimals) {
    // Going through text rounds as the field itself does, so the result can be compared with its
    // value for equality: with 3 decimals 2.71828 becomes 2.718.
    return QString::number(v, 'f', decimals).toDouble();
}

// A unit for an axis that spans up to `span` of a quantity: the scale to divide by and its name.
struct Unit {
    double scale;
    QString name;
};

// Three periods at 1 kHz span 0.003 s and are shown in ms; at 10 kHz they span 0.0003 s and are
// shown in µs.
Unit timeUnit(double span) {
    if (span < 1e-3)
        return {1e-6, QStringLiteral("µs")};
    if (span < 1)
        return {1e-3, QStringLiteral("ms")};
    return {1, QStringLiteral("s")};
}

// The limits belong to the larger unit: a span of exactly 1e6 is shown in MHz, one of 500000 in
// kHz.
Unit frequencyUnit(double span) {
    if (span >= 1e6)
        return {1e6, QStringLiteral("MHz")};
    if (span >= 1e3)
        return {1e3, QStringLiteral("kHz")};
    return {1, QStringLiteral("Hz")};
}

// The axis belongs to the chart, but no series uses it until attachAxis() is called for that
// series.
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

// Creates the controls, fills them from the settings and connects them, in that order, since each
// step needs the one before. The first drawing is left to the timer, so it happens in the event
// loop and not in here.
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
    // The watcher reports in the view's own thread, so spectrumDone() may touch the widgets
    // although the spectrum is computed in another.
    connect(&m_watcher, &QFutureWatcher<Spectrum>::finished, this, &PlaybackView::spectrumDone);
    // The view also works without a document; refresh() then sees no table.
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
    // A new range or level bottom needs another spectrum; the log axis only another drawing.
    connect(rangeField, &QComboBox::currentIndexChanged, this, [this] {
        storeSetup();
        // The zoom is kept in hertz of the old range and could lie partly or wholly above the top
        // of the new one.
        m_zoom.reset();
        schedule();
    });
    connect(bottomField, &QSpinBox::valueChanged, this, [this] {
        storeSetup();
        schedule();
    });
    connect(logFrequencyBox, &QCheckBox::toggled, this, [this] {
        storeSetup();
        applyFrequencyAxis();
    });
    connect(resetZoomButton, &QPushButton::clicked, this, &PlaybackView::resetZoom);
    m_due.start();
}

// Makes the controls with their default values and lays them out. Apart from the event filter
// nothing is connected here, so setting these values stores nothing and computes nothing.
void PlaybackView::createControls() {
    const DdsSetup defaults;
    frequencyField = new QDoubleSpinBox(this);
    frequencyField->setObjectName(QStringLiteral("frequencyField"));
    frequencyField->setDecimals(3);
    // The lower limit is the smallest step of three decimals. Neither f nor Fs can be 0, and
    // showWave() divides by both.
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
        // The letter after & in the label's text moves the focus to this field.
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
    // Series are painted in the order they are added, so the DAC output lies over the ideal curve.
    wave->addSeries(idealSeries);
    wave->addSeries(dacSeries);
    m_waveTime = addAxis(wave, Qt::AlignBottom, 0, 1);
    QValueAxis* value = addAxis(wave, Qt::AlignLeft, 0, 255);
    value->setTitleText(QStringLiteral("DAC value"));
    value->setTickCount(3);
    value->setLabelFormat(QStringLiteral("%d"));
    for (QLineSeries* s : {dacSeries, idealSeries}) {
        // A series can be attached to an axis only after both have been added to the same chart.
        s->attachAxis(m_waveTime);
        s->attachAxis(value);
    }
    waveChart = new QChartView(wave, this);
    waveChart->setRenderHint(QPainter::Antialiasing);
    waveChart->setMinimumSize(420, 220);

    rangeField = new QComboBox(this);
    rangeField->setObjectName(QStringLiteral("rangeField"));
    // Each entry carries its SpectrumRange as data. range() and the stored setting use that number
    // and not the position in the list, so entries can be reordered without changing what a stored
    // setting means.
    rangeField->addItem(QStringLiteral("up to Fs/2"), int(SpectrumRange::HalfRate));
    rangeField->addItem(QStringLiteral("up to Fs (DAC images)"), int(SpectrumRange::Rate));
    rangeField->addItem(QStringLiteral("up to 2·Fs (DAC images)"), int(SpectrumRange::TwiceRate));
    rangeField->setToolTip(QStringLiteral("Above Fs/2 the held DAC output repeats each line at "
                                          "k·Fs ± f, weighted by the hold's sinc"));
    logFrequencyBox = new QCheckBox(QStringLiteral("&Logarithmic f"), this);
    logFrequencyBox->setObjectName(QStringLiteral("logFrequencyBox"));
    bottomField = new QSpinBox(this);
    bottomField->setObjectName(QStringLiteral("bottomField"));
    // The upper limit stays below 0, the top of the level axis, so the axis always has some
    // height.
    bottomField->setRange(-160, -20);
    bottomField->setSingleStep(10);
    bottomField->setValue(kSpectrumBottomDbc);
    bottomField->setSuffix(QStringLiteral(" dBc"));
    bottomField->setKeyboardTracking(false);
    resetZoomButton = new QPushButton(QStringLiteral("Whole range"), this);
    resetZoomButton->setObjectName(QStringLiteral("resetZoomButton"));
    resetZoomButton->setToolTip(QStringLiteral(
        "The wheel zooms the frequency axis, a drag picks a range; this shows the whole range"));
    // applyFrequencyAxis() enables it while a zoom is set.
    resetZoomButton->setEnabled(false);
    auto* chartFields = new QHBoxLayout;
    const auto chartLabelled = [&](const QString& text, QWidget* field) {
        auto* label = new QLabel(text, this);
        label->setBuddy(field);
        chartFields->addWidget(label);
        chartFields->addWidget(field);
    };
    chartLabelled(QStringLiteral("&Spectrum:"), rangeField);
    chartFields->addWidget(logFrequencyBox);
    chartLabelled(QStringLiteral("Levels &down to:"), bottomField);
    chartFields->addStretch(1);
    chartFields->addWidget(resetZoomButton);

    QChart* spectrum = newChart();
    harmonicSeries = new QLineSeries(spectrum);
    harmonicSeries->setName(QStringLiteral("harmonics of f"));
    harmonicSeries->setPen(QPen(QColor(0x1f, 0x5f, 0xbf), 1.5));
    aliasSeries = new QLineSeries(spectrum);
    aliasSeries->setName(QStringLiteral("aliases (folded back)"));
    aliasSeries->setPen(QPen(QColor(0xd0, 0x30, 0x20), 1.5));
    imageSeries = new QLineSeries(spectrum);
    imageSeries->setName(QStringLiteral("DAC images (above Fs/2)"));
    imageSeries->setPen(QPen(QColor(0x80, 0x40, 0xc0), 1.5));
    floorSeries = new QLineSeries(spectrum);
    floorSeries->setName(QStringLiteral("floor"));
    floorSeries->setPen(QPen(Qt::black, 1.5, Qt::DashLine));
    spurSeries = new QScatterSeries(spectrum);
    spurSeries->setName(QStringLiteral("worst spur"));
    spurSeries->setMarkerSize(9);
    spurSeries->setColor(QColor(0xff, 0xc0, 0x00));
    spurSeries->setBorderColor(Qt::black);
    // The floor and the worst spur over the lines, which can cover the floor at 24 bits.
    for (QXYSeries* s : std::initializer_list<QXYSeries*>{harmonicSeries, aliasSeries, imageSeries,
                                                          floorSeries, spurSeries})
        spectrum->addSeries(s);
    // 0..1 is a placeholder; applyFrequencyAxis() sets the real range once there is a setup to
    // show.
    m_spectrumFreq = addAxis(spectrum, Qt::AlignBottom, 0, 1);
    // Made once and swapped in for the linear axis when asked.
    m_spectrumLogFreq = new QLogValueAxis(spectrum);
    m_spectrumLogFreq->setLabelFormat(QStringLiteral("%g"));
    // -1 lets Qt choose the number of minor lines from the axis's base.
    m_spectrumLogFreq->setMinorTickCount(-1);
    QValueAxis* level = m_level = addAxis(spectrum, Qt::AlignLeft, kSpectrumBottomDbc, 0);
    level->setTitleText(QStringLiteral("level, dBc"));
    // A label every 20 dB from 0 down, the floor among them; a line every 10 dB.
    level->setTickType(QValueAxis::TicksDynamic);
    level->setTickAnchor(0);
    level->setTickInterval(20);
    level->setMinorTickCount(1);
    level->setLabelFormat(QStringLiteral("%.0f"));
    for (QXYSeries* s : std::initializer_list<QXYSeries*>{floorSeries, harmonicSeries, aliasSeries,
                                                          imageSeries, spurSeries}) {
        s->attachAxis(m_spectrumFreq);
        s->attachAxis(level);
    }
    spectrumChart = new QChartView(spectrum, this);
    spectrumChart->setObjectName(QStringLiteral("spectrumChart"));
    spectrumChart->setRenderHint(QPainter::Antialiasing);
    spectrumChart->setMinimumSize(420, 240);
    // Every change redraws the whole chart: stems of an earlier spectrum must never stay.
    spectrumChart->setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    spectrumChart->setMouseTracking(true);
    // A graphics view receives its mouse events at the viewport, so tracking and the event filter
    // belong there. Without tracking, moves would arrive only while a button is held, and pointing
    // at a stem would show nothing.
    spectrumChart->viewport()->setMouseTracking(true);
    spectrumChart->viewport()->installEventFilter(this);
    // As a child of the viewport the band uses the same coordinates as the mouse events that
    // eventFilter() sees.
    m_rubberBand = new QRubberBand(QRubberBand::Rectangle, spectrumChart->viewport());

    hoverLabel = new QLabel(this);
    hoverLabel->setObjectName(QStringLiteral("hoverLabel"));
    hoverLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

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
    layout->addLayout(chartFields);
    layout->addWidget(spectrumChart, 1);
    layout->addWidget(hoverLabel);
    layout->addWidget(spurLabel);
    layout->addWidget(methodLabel);
}

// Each value is checked by itself, so one that does not fit leaves its own field at the default
// and the others are still restored. Without settings all defaults stay.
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
    const auto restoreInt = [&](const char* key, QSpinBox* field) {
        bool ok = false;
        const int v = settings->value(QLatin1String(key)).toInt(&ok);
        // The range is tested first because setValue() would move an outlying number to the
        // nearest end and not ignore it: a stored bottom of -300 would become -160.
        if (ok && v >= field->minimum() && v <= field->maximum())
            field->setValue(v);
    };
    restoreInt(kBitsKey, bitsField);
    restoreInt(kBottomKey, bottomField);
    bool ok = false;
    const int range = settings->value(QLatin1String(kRangeKey)).toInt(&ok);
    // findData() gives -1 for a number that no entry carries, and the first entry then stays
    // selected.
    if (const int index = rangeField->findData(range); ok && index >= 0)
        rangeField->setCurrentIndex(index);
    // A missing value reads as false, which leaves the axis linear.
    logFrequencyBox->setChecked(settings->value(QLatin1String(kLogKey)).toBool());
}

// Writes all the values, whichever field changed. The rate comes from setup(), so the default is
// stored exactly and not as the field's three decimals.
void PlaybackView::storeSetup() {
    if (const std::unique_ptr<QSettings> settings = platform::openSettings()) {
        const DdsSetup s = setup();
        settings->setValue(QLatin1String(kFreqKey), s.freq);
        settings->setValue(QLatin1String(kRateKey), s.rate);
        settings->setValue(QLatin1String(kBitsKey), s.bits);
        settings->setValue(QLatin1String(kRangeKey), int(range()));
        settings->setValue(QLatin1String(kLogKey), logFrequencyBox->isChecked());
        settings->setValue(QLatin1String(kBottomKey), bottomField->value());
    }
}

DdsSetup PlaybackView::setup() const {
    double rate = rateField->value();
    // The field can hold only three decimals of the default rate. As long as it shows just those,
    // the exact constant is meant; a rate typed in with the same decimals counts as the default
    // too.
    if (rate == shownAs(kDefaultSampleRate, rateField->decimals()))
        rate = kDefaultSampleRate;
    return DdsSetup{frequencyField->value(), rate, bitsField->value()};
}

SpectrumRange PlaybackView::range() const {
    return SpectrumRange(rangeField->currentData().toInt());
}

double PlaybackView::floorDbc() const {
    // The lower of the report's floor and 10 dB above the axis's bottom. With the bottom at -130
    // the second value is -120, so the floor is -120 or lower; raising the bottom never lifts the
    // floor above kReportFloorDbc.
    return std::min(kReportFloorDbc, double(bottomField->value() + kFloorBelowBottomDb));
}

void PlaybackView::schedule() {
    // Requests are numbered, also while the view is hidden. spectrumDone() compares m_wanted with
    // m_running, and showEvent() compares it with m_shown, to see that something newer was asked
    // for. A timer that is already waiting is not started again, so a stream of changes cannot
    // keep putting it off.
    ++m_wanted;
    // Hidden (another page of the tool window, or the window closed), the view leaves a moving
    // slider alone and catches up when it is shown.
    if (isVisible() && !m_due.isActive())
        m_due.start();
}

void PlaybackView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // With the timer waiting or a run in progress nothing is started here: the timeout calls
    // refresh(), and spectrumDone() goes on to the newest request by itself.
    if (m_shown != m_wanted && !m_due.isActive() && !m_watcher.isRunning())
        m_due.start();
}

// Draws the waveform at once. The spectrum is settled at once when there is nothing to compute,
// started in the background when the worker is free, and otherwise left to spectrumDone(), so at
// most one run is under way.
void PlaybackView::refresh() {
    // Drops a waiting timeout, which would only do the same work again.
    m_due.stop();
    const std::optional<WaveTable> table =
        m_document ? m_document->table() : std::optional<WaveTable>();
    const DdsSetup s = setup();
    showWave(table, s);
    // The chart never shows the lines of other settings, not even while the new ones are being
    // computed; a new table alone keeps the old lines until its own come (a slider's burst does
    // not flicker).
    const DdsSetup& shown = m_spectrumSetup;
    if (shown.freq != s.freq || shown.rate != s.rate || shown.bits != s.bits ||
        m_spectrum.range != range() || m_shownFloor != floorDbc())
        clearSpectrumChart();
    if (m_watcher.isRunning())
        return; // spectrumDone() finds its result stale and comes back here
    // Nothing can be computed without a table or with a setup that cannot be played. The empty
    // result is recorded just as a finished run would be, table, setup, floor and number included;
    // otherwise m_shown would stay behind m_wanted and the view would start over each time it is
    // shown.
    if (!table || !checkDds(s).isEmpty()) {
        m_spectrum = Spectrum{};
        m_spectrum.error = checkDds(s);
        m_spectrum.range = range();
        m_spectrumTable = table;
        m_spectrumSetup = s;
        m_shownFloor = floorDbc();
        m_shown = m_wanted;
        showSpectrum();
        return;
    }
    startSpectrum(*table, s, range(), floorDbc());
}

// Shows the frequency the setup produces, or why it cannot be played, then draws the held DAC
// samples and the ideal curve on one time axis. An error is shown even when there is no table.
void PlaybackView::showWave(const std::optional<WaveTable>& table, const DdsSetup& s) {
    const QString error = checkDds(s);
    if (!error.isEmpty())
        producedLabel->setText(QStringLiteral("Cannot play: %1").arg(error));
    else
        producedLabel->setText(producedSummary(s));
    const bool playable = table && error.isEmpty();
    // The button is offered only where band-limiting would change the table. `playable` must be
    // tested first, since it also says that there is a table to look at.
    bandLimitButton->setEnabled(playable && bandLimited(*table, s) != *table);
    if (!playable) {
        dacSeries->clear();
        idealSeries->clear();
        return;
    }

    const double span = kWavePeriods / s.freq;
    const Unit unit = timeUnit(span);
    // With f = 1000 Hz and Fs = 1 MHz the span is 0.003 s, or 3000 samples. The stride is then
    // 3000 / 600 = 5 and 600 samples are drawn. With 30 samples the stride is 1 and every sample
    // is drawn.
    const double samples = std::ceil(span * s.rate);
    // 64 bits because the fields allow large strides: f = 0.001 Hz with Fs = 1e10 Hz gives 3e13
    // samples and a stride of 5e10. The count of drawn samples still stays within
    // kMaxDrawnSamples.
    const auto stride = std::uint64_t(std::max(1.0, std::ceil(samples / kMaxDrawnSamples)));
    const int count = int(std::ceil(samples / double(stride)));
    const std::vector<std::uint8_t> dac = dacSamples(*table, s, count, stride);
    QList<QPointF> points;
    points.reserve(qsizetype(dac.size()) * 2);
    // Each sample is held for `stride` sample periods.
    for (size_t i = 0; i < dac.size(); ++i) {
        const double from = double(i * stride) / s.rate / unit.scale;
        const double to = double((i + 1) * stride) / s.rate / unit.scale;
        // Two points a sample make a level step. The end of one step has the same time as the
        // start of the next, so the line between them is vertical.
        points << QPointF(from, dac[i]) << QPointF(to, dac[i]);
    }
    dacSeries->replace(points);

    // The table played at exactly the asked frequency: a line through the entries, whose own
    // steps (256 a period) would be narrower than a pixel.
    points.clear();
    const int entries = kWavePeriods * 256;
    points.reserve(entries + 1);
    // Runs to 768 inclusive, which makes 769 points: the last one takes entry 0 again (768 % 256)
    // and closes the third period at the right edge.
    for (int c = 0; c <= entries; ++c)
        points << QPointF(c / (256 * s.freq) / unit.scale, (*table)[size_t(c % 256)]);
    idealSeries->replace(points);
    // The last held sample may end after the span, which the range cuts off: 601 samples with a
    // stride of 2 give 301 steps, ending at sample 602.
    m_waveTime->setRange(0, span / unit.scale);
    m_waveTime->setTitleText(
        stride == 1
            ? QStringLiteral("time, %1").arg(unit.name)
            : QStringLiteral("time, %1 (every %2th DAC sample drawn)").arg(unit.name).arg(stride));
}

void PlaybackView::startSpectrum(const WaveTable& table, const DdsSetup& s, SpectrumRange range,
                                 double floor) {
    // Keeps what this run is computed for. The fields and the document may have moved on when it
    // ends, and spectrumDone() takes these copies over together with the result.
    m_running = m_wanted;
    m_runningTable = table;
    m_runningSetup = s;
    m_runningFloor = floor;
    ++m_runs;
    // Everything the task needs is captured by value, so the worker thread reads neither the
    // document nor a widget.
    m_watcher.setFuture(platform::runInBackground(
        [table, s, range, floor] { return spectrum(table, s, floor, SpectrumMethod::Auto, range); },
        &m_worker));
}

void PlaybackView::spectrumDone() {
    if (m_running != m_wanted) {
        // Something changed while it ran: the newest request goes next, unless the timer that
        // will start it is already waiting.
        if (!m_due.isActive())
            refresh();
        return;
    }
    // The result answers the newest request. Its table, setup and floor are taken over with it, so
    // that showSpectrum() describes what was really computed.
    m_spectrum = m_watcher.result();
    m_spectrumTable = m_runningTable;
    m_spectrumSetup = m_runningSetup;
    m_shownFloor = m_runningFloor;
    m_shown = m_running;
    showSpectrum();
}

// Used by refresh(), which leaves the "Computing" text standing until a result comes, and by
// showSpectrum(), which replaces or clears that text on each of its paths. A new path there must
// do so too.
void PlaybackView::clearSpectrumChart() {
    for (QXYSeries* series : std::initializer_list<QXYSeries*>{
             harmonicSeries, aliasSeries, imageSeries, floorSeries, spurSeries})
        series->clear();
    hoverLabel->clear();
    spurLabel->setText(QStringLiteral("Computing the spectrum…"));
    methodLabel->clear();
}

// Draws m_spectrum with the setup it was computed for, not with what the fields hold now. Each way
// out sets the frequency axis and emits updated().
void PlaybackView::showSpectrum() {
    const Spectrum& sp = m_spectrum;
    const DdsSetup& s = m_spectrumSetup;
    clearSpectrumChart();
    // Tested before the error: refresh() can record an error and a missing table together, and the
    // missing table is then the one named here.
    if (!m_spectrumTable) {
        spurLabel->setText(QStringLiteral("No table: process the drawing first."));
        methodLabel->clear();
        applyFrequencyAxis();
        emit updated();
        return;
    }
    // For a setup that cannot be played, showWave() has already put the message in producedLabel,
    // so the labels here are left empty.
    if (!sp.error.isEmpty()) {
        spurLabel->clear();
        methodLabel->clear();
        applyFrequencyAxis();
        emit updated();
        return;
    }
    const double top = rangeTop(sp.range, s.rate);
    const Unit unit = frequencyUnit(top);
    // frequencyAt() and showLineNear() need the scale the stems were drawn with to convert between
    // the axis and hertz.
    m_unitScale = unit.scale;
    const double bottom = bottomField->value();

    // Every line is a stem up from the axis; the way from one stem to the next runs along the
    // axis itself, so one series holds all the lines of a kind.
    QList<QPointF> harmonics, aliases, images;
    for (const SpectralLine& l : sp.lines) {
        QList<QPointF>& to = l.kind == LineKind::Alias   ? aliases
                             : l.kind == LineKind::Image ? images
                                                         : harmonics;
        const double x = l.freq / unit.scale;
        // A line at 1000 Hz and -40 dBc over a bottom of -90 becomes (1, -90), (1, -40), (1, -90)
        // on a kHz axis. A level below the bottom gives a stem without height and not one that
        // hangs below the axis.
        to << QPointF(x, bottom) << QPointF(x, std::max(l.level, bottom)) << QPointF(x, bottom);
    }
    harmonicSeries->replace(harmonics);
    aliasSeries->replace(aliases);
    imageSeries->replace(images);
    const double floor = floorDbc();
    floorSeries->setName(QStringLiteral("%1 dBc floor").arg(floor));
    // From the lowest frequency a logarithmic axis can show, so the line spans it too.
    floorSeries->replace({QPointF(std::min(s.rate / double(sp.period), top) / unit.scale, floor),
                          QPointF(top / unit.scale, floor)});
    // The stems start at this same bottom, so the axis and the points must be set together.
    m_level->setRange(bottom, 0);
    applyFrequencyAxis();

    if (sp.lines.empty())
        spurLabel->setText(QStringLiteral("A flat table: no line at all."));
    else if (sp.worstSpur) {
        spurSeries->append(sp.worstSpur->freq / unit.scale, sp.worstSpur->level);
        spurLabel->setText(QStringLiteral("Worst spur: %1, %2 dBc (%3)")
                               .arg(hertzText(sp.worstSpur->freq),
                                    QString::number(sp.worstSpur->level, 'f', 1),
                                    lineName(*sp.worstSpur)));
    } else
        spurLabel->setText(QStringLiteral("Worst spur: none above %1 dBc").arg(floor));

    // The lines lie Fs / P apart: at 1 MHz and P = 4096 that is 1000000 / 4096, about 244.14 Hz.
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
    if (sp.linesAboveFloor > kMaxSpectralLines)
        method += QStringLiteral(" %1 weaker lines above %2 dBc are not drawn.")
                      .arg(sp.linesAboveFloor - kMaxSpectralLines)
                      .arg(floor);
    methodLabel->setText(method);
    methodLabel->setToolTip(
        QStringLiteral(
            "Levels include the DAC's hold (sinc droop) and are relative to the strongest line. A "
            "harmonic k lies below Fs/2 where it belongs; an alias is a harmonic from above Fs/2 "
            "folded back; an image is the held output's copy of a line at k·Fs ± its frequency. "
            "The worst spur is the strongest line other than the fundamental. Lines below %1 dBc "
            "are left out. Point at a stem for its frequency, level and kind.")
            .arg(floor));
    emit updated();
}

// The frequencies to show, in hertz: the zoom if there is one, otherwise the whole range for the
// kind of axis in use. The wheel starts from the same span that applyFrequencyAxis() shows.
std::pair<double, double> PlaybackView::frequencySpan() const {
    const double top = rangeTop(range(), m_spectrumSetup.rate);
    if (m_zoom)
        return *m_zoom;
    if (logFrequencyBox->isChecked()) {
        // From half the lowest line: a decade at least, no empty decades below the lines.
        const double lowest = m_spectrum.lines.empty() ? top / 1e3 : m_spectrum.lines.front().freq;
        // With a lowest line of 1000 Hz and a top of 500000 Hz the axis starts at min(500, 50000)
        // = 500 Hz. With a single line at 400000 Hz it starts at min(200000, 50000) = 50000 Hz,
        // one decade below the top. Taking the first line as the lowest relies on the lines being
        // sorted by frequency.
        return {std::min(lowest / 2, top / 10), top};
    }
    return {0, top};
}

// Takes two frequencies in hertz in either order, as a drag to the left gives them the wrong way
// round, and cuts them to 0..top. If too little is left the present view stays. The negated
// comparison further down also turns away a NaN, which a plain `<=` would let through.
void PlaybackView::zoomFrequency(double from, double to) {
    const double top = rangeTop(range(), m_spectrumSetup.rate);
    if (from > to)
        std::swap(from, to);
    from = std::max(from, 0.0);
    to = std::min(to, top);
    // A span far below the line spacing shows nothing more; a zero span nothing at all.
    if (!(to - from > top * 1e-12))
        return;
    m_zoom = {from, to};
    applyFrequencyAxis();
}

void PlaybackView::resetZoom() {
    m_zoom.reset();
    applyFrequencyAxis();
}

// Puts the axis asked for on the chart if the other one is there, then gives it its range and
// title. The stems are not touched, so a zoom or a change of axis needs no new spectrum.
void PlaybackView::applyFrequencyAxis() {
    QChart* chart = spectrumChart->chart();
    const bool log = logFrequencyBox->isChecked();
    // The cast gives both branches one type: the two axis classes are related only through
    // QAbstractAxis.
    QAbstractAxis* wanted = log ? static_cast<QAbstractAxis*>(m_spectrumLogFreq) : m_spectrumFreq;
    QAbstractAxis* other = log ? static_cast<QAbstractAxis*>(m_spectrumFreq) : m_spectrumLogFreq;
    // The order matters: the series leave the old axis before it is removed, and join the new one
    // after the chart has it. When the wanted axis is already in place the swap is skipped.
    if (!chart->axes(Qt::Horizontal).contains(wanted)) {
        const auto series = chart->series();
        for (QAbstractSeries* s : series)
            s->detachAxis(other);
        chart->removeAxis(other);
        // The chart lets go of a removed axis; it stays the chart's child, to go with it.
        other->setParent(chart);
        chart->addAxis(wanted, Qt::AlignBottom);
        for (QAbstractSeries* s : series)
            s->attachAxis(wanted);
    }
    // These are copies. The lower end may be raised for the logarithmic axis while m_zoom keeps
    // its 0, which is shown again when the axis goes back to linear.
    auto [from, to] = frequencySpan();
    if (log)
        from = std::max(from, to * 1e-9); // a log axis starts above 0
    // The unit the stems were drawn in: that of the range's top.
    const Unit unit = frequencyUnit(rangeTop(range(), m_spectrumSetup.rate));
    m_unitScale = unit.scale;
    const SpectrumRange r = range();
    QString title = QStringLiteral("frequency, %1 (up to %2)")
                        .arg(unit.name, r == SpectrumRange::HalfRate ? QStringLiteral("Fs/2")
                                        : r == SpectrumRange::Rate   ? QStringLiteral("Fs")
                                                                     : QStringLiteral("2·Fs"));
    if (m_zoom)
        title += QStringLiteral(", zoomed");
    if (log) {
        m_spectrumLogFreq->setRange(from / unit.scale, to / unit.scale);
        m_spectrumLogFreq->setTitleText(title);
    } else {
        m_spectrumFreq->setRange(from / unit.scale, to / unit.scale);
        m_spectrumFreq->setTitleText(title);
    }
    resetZoomButton->setEnabled(bool(m_zoom));
}

// Goes from the viewport to the scene, to the chart and then to the axis's value, which
// m_unitScale turns into hertz: 12.5 on a kHz axis is 12500 Hz. harmonicSeries only tells the
// chart which axes to use, so it may be empty. The position is rounded to a whole pixel first.
double PlaybackView::frequencyAt(QPointF viewportPos) const {
    const QPointF scene = spectrumChart->mapToScene(viewportPos.toPoint());
    const QPointF inChart = spectrumChart->chart()->mapFromScene(scene);
    return spectrumChart->chart()->mapToValue(inChart, harmonicSeries).x() * m_unitScale;
}

// Picks the line nearest in frequency and then asks in pixels whether the pointer is really at its
// stem. If not, the text stays empty, which clears the label and hides the tip.
void PlaybackView::showLineNear(QPointF viewportPos) {
    QChart* chart = spectrumChart->chart();
    const QPointF inChart = chart->mapFromScene(spectrumChart->mapToScene(viewportPos.toPoint()));
    const SpectralLine* line = nearestLine(m_spectrum.lines, frequencyAt(viewportPos));
    QString text;
    if (line && chart->plotArea().contains(inChart)) {
        // Near the stem in x, and not above its top.
        const QPointF foot =
            chart->mapToPosition(QPointF(line->freq / m_unitScale, m_level->min()), harmonicSeries);
        // The top of the stem as drawn, cut at the axis's bottom in the same way as in
        // showSpectrum().
        const QPointF head = chart->mapToPosition(
            QPointF(line->freq / m_unitScale, std::max(line->level, m_level->min())),
            harmonicSeries);
        // With the stem at x = 200 the pointer counts from 194 to 206. Pixel rows grow downwards,
        // so the second test accepts anything from 6 pixels above the stem's top down to the axis.
        if (std::abs(foot.x() - inChart.x()) <= kHoverPixels &&
            inChart.y() >= head.y() - kHoverPixels)
            text = lineText(*line);
    }
    // Only a changed text touches the label and the tip; otherwise each small move along a stem
    // would show the tip again.
    if (text != hoverLabel->text()) {
        hoverLabel->setText(text);
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(spectrumChart->viewport()->mapToGlobal(viewportPos.toPoint()), text,
                               spectrumChart->viewport());
    }
}

// Handles the mouse on the spectrum chart. Returning true keeps an event from the chart view;
// returning false lets the view handle it as well.
bool PlaybackView::eventFilter(QObject* watched, QEvent* event) {
    if (watched != spectrumChart->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Wheel: {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        const int delta = wheel->angleDelta().y();
        // A purely sideways wheel has no vertical delta, and a period of 0 means that there is no
        // spectrum to zoom.
        if (delta == 0 || m_spectrum.period == 0)
            return false;
        const double at = frequencyAt(wheel->position());
        const auto [from, to] = frequencySpan();
        // Qt reports 120 for one notch of a common wheel. A notch up gives 1.25^-1 = 0.8 of the
        // span, a notch down 1.25 times the span. Parts of a notch multiply up to the same factor.
        const double factor = std::pow(kWheelZoom, -delta / 120.0);
        // The frequency under the pointer keeps its place. A logarithmic axis works in ratios, so
        // the factor becomes an exponent: 100..10000 with the pointer at 1000 and a factor of 0.8
        // becomes about 158..6310. A span from 0 has no such ratio and takes the linear way.
        if (logFrequencyBox->isChecked() && from > 0 && at > 0) {
            zoomFrequency(at * std::pow(from / at, factor), at * std::pow(to / at, factor));
        } else {
            const double top = rangeTop(range(), m_spectrumSetup.rate);
            // The distances to both ends shrink alike: 0..1000 with the pointer at 100 and a
            // factor of 0.8 becomes 20..820, where 100 is still a tenth of the way along.
            double lo = at - (at - from) * factor;
            double hi = at + (to - at) * factor;
            // A span as wide as the whole range drops the zoom altogether, so the title and the
            // button no longer speak of one.
            if (hi - lo >= top)
                resetZoom();
            else
                zoomFrequency(lo, hi);
        }
        return true;
    }
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        // Set from here until the release; only x counts, since a drag picks frequencies and not
        // levels.
        m_dragFrom = mouse->position().x();
        return true;
    }
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // m_dragFrom alone is not enough: if the release never reached the viewport, a later move
        // without the button must count as pointing and not as a drag.
        if (m_dragFrom && (mouse->buttons() & Qt::LeftButton)) {
            const int x0 = int(*m_dragFrom);
            const int x1 = int(mouse->position().x());
            m_rubberBand->setGeometry(
                QRect(QPoint(std::min(x0, x1), 0),
                      QPoint(std::max(x0, x1), spectrumChart->viewport()->height())));
            // The band appears at the same length from which the release zooms, so a visible band
            // means that letting go will pick a range.
            m_rubberBand->setVisible(std::abs(x1 - x0) >= kMinDragPixels);
            return true;
        }
        showLineNear(mouse->position());
        return false;
    }
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || !m_dragFrom)
            return false;
        m_rubberBand->hide();
        const double x0 = *m_dragFrom;
        m_dragFrom.reset();
        const double x1 = mouse->position().x();
        // The y passed along merely completes the point, as frequencyAt() returns the frequency
        // from x. A shorter drag is a click and leaves the view as it is.
        if (std::abs(x1 - x0) >= kMinDragPixels)
            zoomFrequency(frequencyAt(QPointF(x0, mouse->position().y())),
                          frequencyAt(mouse->position()));
        return true;
    }
    // Qt sends this in place of the second press, so m_dragFrom stays empty and the release that
    // follows does not zoom again.
    case QEvent::MouseButtonDblClick:
        resetZoom();
        return true;
    case QEvent::Leave:
        // Emptying the label also makes the text differ when the pointer comes back to the same
        // stem, so that its tip is shown again.
        hoverLabel->clear();
        return false;
    default:
        return false;
    }
}

// Reads the document and the fields again and does not rely on the button being enabled: that
// reflects the last refresh(), and a newer change may still be waiting for the timer.
void PlaybackView::bandLimit() {
    if (!m_document)
        return;
    const std::optional<WaveTable> table = m_document->table();
    const DdsSetup s = setup();
    if (!table || !checkDds(s).isEmpty())
        return;
    const WaveTable limited = bandLimited(*table, s);
    // A table that is already band-limited is not applied, so the document gets no step that
    // changes nothing.
    if (limited != *table)
        m_document->applyTable(limited, QStringLiteral("Band-limit for f"));
}

} // namespace tabulor
