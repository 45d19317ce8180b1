// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/SweepPage.h"

#include "panel/uMain.h"
#include "platform/ErrorBox.h"
#include "platform/Settings.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QSettings>
#include <QVBoxLayout>
#include <algorithm>

namespace kestrune {

// Lets the user set up a sweep, runs it on the panel and keeps named presets in the settings
// store. The fields are read as one SweepSettings, which plan() turns into the SweepPlan that is
// checked and run. startSweep() gives that plan to a SweepRunner, whose callback sendPoint() puts
// a frequency into the panel's shared state and sends it. A non-null m_runner means that a sweep
// is under way: check() locks the fields by it, and ended() gives it up when the runner reports
// that it has finished.
SweepPlan SweepSettings::plan() const {
    SweepPlan p;
    // The direction decides which end comes first, not the field a number stands in: 5000 and 100
    // with Up runs from 100 to 5000. Up and down starts at the low end too.
    const quint32 low = std::min(start, stop);
    const quint32 high = std::max(start, stop);
    p.start = direction == Direction::Down ? high : low;
    p.stop = direction == Direction::Down ? low : high;
    // The spacing not chosen is passed as 0, since SweepPlan goes by points exactly when step is
    // 0.
    p.points = byStep ? 0 : points;
    p.step = byStep ? step : 0;
    p.logScale = logScale;
    p.upDown = direction == Direction::UpAndDown;
    p.repeat = repeat;
    return p;
}

namespace sweeppresets {

namespace {

// The store is outside input: a hand-edited number out of its field's range is refused.
std::optional<SweepSettings> fromStore(QSettings& s) {
    SweepSettings r;
    // One flag for each number. A missing or unreadable one leaves its flag false, so an
    // incomplete preset is refused instead of being loaded with zeros.
    bool ok[6] = {};
    r.start = s.value(QStringLiteral("start")).toUInt(&ok[0]);
    r.stop = s.value(QStringLiteral("stop")).toUInt(&ok[1]);
    r.byStep = s.value(QStringLiteral("byStep")).toBool();
    r.points = s.value(QStringLiteral("points")).toInt(&ok[2]);
    r.step = s.value(QStringLiteral("step")).toUInt(&ok[3]);
    r.logScale = s.value(QStringLiteral("log")).toBool();
    const int direction = s.value(QStringLiteral("direction")).toInt(&ok[4]);
    // Kept as text and not judged here: check() judges it once it is in the field.
    r.dwell = s.value(QStringLiteral("dwell")).toString().left(32);
    r.repeat = s.value(QStringLiteral("repeat")).toInt(&ok[5]);
    // Tested before the cast, so r.direction can only become 0, 1 or 2, which are also the indexes
    // of cbDirection.
    if (!std::all_of(std::begin(ok), std::end(ok), [](bool b) { return b; }) || direction < 0 ||
        direction > 2)
        return std::nullopt;
    r.direction = SweepSettings::Direction(direction);
    const auto hz = [](quint32 v) { return v >= kMinFreq && v <= kMaxFreq; };
    // Points and step must both be in range, even the one the preset does not use, because
    // setSettings() fills both fields.
    if (!hz(r.start) || !hz(r.stop) || !hz(r.step) || r.points < 2 || r.points > kMostSweepPoints ||
        r.repeat < 0 || r.repeat > kMostRepeats)
        return std::nullopt;
    return r;
}

// The hex digits of the UTF-8 bytes cannot hold a slash, which would open a subgroup: "A/b"
// becomes 412f62. Names that differ only in case get different keys.
QString key(const QString& name) {
    // A preset's name is the user's text: kept as a value, never as a key of its own.
    return QStringLiteral("%1/%2").arg(QLatin1String(kGroup),
                                       QString::fromLatin1(name.toUtf8().toHex()));
}

} // namespace

QStringList names() {
    QStringList found;
    const std::unique_ptr<QSettings> s = platform::openSettings();
    if (!s)
        return found;
    s->beginGroup(QLatin1String(kGroup));
    const QStringList groups = s->childGroups();
    for (const QString& g : groups) {
        const QString name = s->value(g + QStringLiteral("/name")).toString();
        // A group is listed only when its stored name encodes back to the group's own key.
        // Otherwise read(), which goes from the name to the key, would open another group.
        if (!name.isEmpty() && key(name).endsWith(u'/' + g))
            found << name;
    }
    found.sort(Qt::CaseInsensitive);
    return found;
}

std::optional<SweepSettings> read(const QString& name) {
    const std::unique_ptr<QSettings> s = platform::openSettings();
    if (!s)
        return std::nullopt;
    s->beginGroup(key(name));
    // A group that does not exist has no stored name, so it fails here as well.
    if (s->value(QStringLiteral("name")).toString() != name)
        return std::nullopt;
    return fromStore(*s);
}

void write(const QString& name, const SweepSettings& r) {
    const std::unique_ptr<QSettings> s = platform::openSettings();
    if (!s)
        return;
    s->beginGroup(key(name));
    s->setValue(QStringLiteral("name"), name);
    s->setValue(QStringLiteral("start"), r.start);
    s->setValue(QStringLiteral("stop"), r.stop);
    s->setValue(QStringLiteral("byStep"), r.byStep);
    s->setValue(QStringLiteral("points"), r.points);
    s->setValue(QStringLiteral("step"), r.step);
    s->setValue(QStringLiteral("log"), r.logScale);
    // Stored as its number, so the order of the Direction values is part of the stored form:
    // reordering them would change what saved presets mean.
    s->setValue(QStringLiteral("direction"), int(r.direction));
    s->setValue(QStringLiteral("dwell"), r.dwell);
    s->setValue(QStringLiteral("repeat"), r.repeat);
}

void remove(const QString& name) {
    // Removing the group's key takes the values below it along.
    if (const std::unique_ptr<QSettings> s = platform::openSettings())
        s->remove(key(name));
}

} // namespace sweeppresets

namespace {

// The limits are those that GeneratorSetting::valid() and SweepPlan::problem() demand, so a
// frequency from such a box passes both.
QSpinBox* hertzBox(QWidget* parent, const char* name) {
    auto* b = new QSpinBox(parent);
    b->setObjectName(QLatin1String(name));
    b->setRange(int(kMinFreq), int(kMaxFreq));
    b->setSuffix(QStringLiteral(" Hz"));
    return b;
}

QPushButton* button(const QString& text, QWidget* parent, const char* name) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// The knob's range for a frequency: the narrowest that reaches it.
int rangeFor(quint32 freq) {
    // The first range that reaches the frequency is taken, so kRanges must run from narrow to
    // wide. The product is made in 64 bits so that it cannot overflow an int.
    for (int r = 0; r < kRangeCount; ++r)
        if (qint64(kRanges[r].knobMax) * kRanges[r].scale >= qint64(freq))
            return r;
    return kRangeCount - 1;
}

} // namespace

SweepPage::SweepPage(TForm1& panel, QWidget* parent) : QWidget(parent), m_panel(panel) {
    seStart = hertzBox(this, "seStart");
    seStop = hertzBox(this, "seStop");
    // The two radio buttons share this page as parent, which makes them exclude each other without
    // a button group.
    rbPoints = new QRadioButton(QStringLiteral("Points"), this);
    rbStep = new QRadioButton(QStringLiteral("Step"), this);
    sePoints = new QSpinBox(this);
    sePoints->setObjectName(QStringLiteral("sePoints"));
    sePoints->setRange(2, kMostSweepPoints);
    seStep = hertzBox(this, "seStep");
    cbLog = new QCheckBox(QStringLiteral("Logarithmic"), this);
    cbDirection = new QComboBox(this);
    // The items must stand in the order of SweepSettings::Direction: settings() casts the index to
    // it and setSettings() casts it back.
    cbDirection->addItems(
        {QStringLiteral("Up"), QStringLiteral("Down"), QStringLiteral("Up and down")});
    edDwell = new QLineEdit(this);
    edDwell->setObjectName(QStringLiteral("edDwell"));
    edDwell->setToolTip(QStringLiteral("Milliseconds (500, 204.9, 500ms) or seconds (0.5s)"));
    lbDwell = new QLabel(this);
    lbDwell->setObjectName(QStringLiteral("lbDwell"));
    lbDwell->setWordWrap(true);
    seRepeat = new QSpinBox(this);
    seRepeat->setObjectName(QStringLiteral("seRepeat"));
    // Starts at 1, because the 0 that means endless is given by cbEndless.
    seRepeat->setRange(1, kMostRepeats);
    cbEndless = new QCheckBox(QStringLiteral("Endless"), this);
    btnSweepStart = button(QStringLiteral("Start"), this, "btnSweepStart");
    btnSweepPause = button(QStringLiteral("Pause"), this, "btnSweepPause");
    btnSweepStop = button(QStringLiteral("Stop"), this, "btnSweepStop");
    pbSweep = new QProgressBar(this);
    pbSweep->setObjectName(QStringLiteral("pbSweep"));
    lbSweepNow = new QLabel(this);
    lbSweepNow->setObjectName(QStringLiteral("lbSweepNow"));
    cbPreset = new QComboBox(this);
    cbPreset->setObjectName(QStringLiteral("cbPreset"));
    btnSavePreset = button(QStringLiteral("Save preset…"), this, "btnSavePreset");
    btnDeletePreset = button(QStringLiteral("Delete preset"), this, "btnDeletePreset");

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Start"), seStart);
    form->addRow(QStringLiteral("Stop"), seStop);
    auto* pointsRow = new QHBoxLayout;
    pointsRow->addWidget(rbPoints);
    pointsRow->addWidget(sePoints);
    pointsRow->addWidget(rbStep);
    pointsRow->addWidget(seStep);
    pointsRow->addWidget(cbLog);
    form->addRow(QStringLiteral("Spacing"), pointsRow);
    form->addRow(QStringLiteral("Direction"), cbDirection);
    form->addRow(QStringLiteral("Dwell per point"), edDwell);
    form->addRow(QString(), lbDwell);
    auto* repeatRow = new QHBoxLayout;
    repeatRow->addWidget(seRepeat);
    repeatRow->addWidget(cbEndless);
    form->addRow(QStringLiteral("Repeat"), repeatRow);
    auto* presetRow = new QHBoxLayout;
    presetRow->addWidget(cbPreset, 1);
    presetRow->addWidget(btnSavePreset);
    presetRow->addWidget(btnDeletePreset);
    form->addRow(QStringLiteral("Preset"), presetRow);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnSweepStart);
    buttons->addWidget(btnSweepPause);
    buttons->addWidget(btnSweepStop);
    auto* column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addLayout(buttons);
    column->addWidget(pbSweep);
    column->addWidget(lbSweepNow);
    column->addStretch();

    // Filled before the signals are connected, so check() runs once with the fields complete and
    // not after each one. The widgets must all exist by now, as check() touches them.
    setSettings(SweepSettings{});
    showPresets();

    // cbDirection is not connected to check(): plan() puts the two ends in order itself, so the
    // direction cannot make a plan good or bad.
    for (QSpinBox* b : {seStart, seStop, sePoints, seStep, seRepeat})
        connect(b, &QSpinBox::valueChanged, this, &SweepPage::check);
    for (QAbstractButton* b :
         std::initializer_list<QAbstractButton*>{rbPoints, rbStep, cbLog, cbEndless})
        connect(b, &QAbstractButton::toggled, this, &SweepPage::check);
    connect(edDwell, &QLineEdit::textChanged, this, &SweepPage::check);
    connect(btnSweepStart, &QPushButton::clicked, this, &SweepPage::startSweep);
    connect(btnSweepPause, &QPushButton::clicked, this, &SweepPage::pauseOrResume);
    connect(btnSweepStop, &QPushButton::clicked, this, &SweepPage::stopSweep);
    // A sweep cannot outlast the connection. Without a sweep this still matters, as check()
    // enables Start only while the panel is connected.
    connect(&m_panel, &TForm1::linkChanged, this, [this] {
        if (m_runner && m_panel.link() != TForm1::Link::Connected)
            m_runner->fail(m_panel.link() == TForm1::Link::Lost
                               ? platform::comport::lost(m_panel.BComPort1.Port())
                               : QStringLiteral("disconnected"));
        check();
    });
    // This signal comes only from a choice the user makes, so showPresets() and savePreset() can
    // set the index without loading a preset over the fields.
    connect(cbPreset, &QComboBox::textActivated, this, &SweepPage::loadPreset);
    connect(btnSavePreset, &QPushButton::clicked, this, [this] {
        bool ok = false;
        // The shown preset's name is offered, so saving over it takes one confirmation. Trimming
        // comes before the test for an empty name, which refuses a name of spaces too.
        const QString name =
            QInputDialog::getText(this, QStringLiteral("Save sweep preset"), QStringLiteral("Name"),
                                  QLineEdit::Normal, cbPreset->currentText(), &ok)
                .trimmed();
        if (ok && !name.isEmpty())
            savePreset(name);
    });
    connect(btnDeletePreset, &QPushButton::clicked, this, [this] {
        if (!cbPreset->currentText().isEmpty())
            sweeppresets::remove(cbPreset->currentText());
        showPresets();
    });
}

SweepPage::~SweepPage() = default;

SweepSettings SweepPage::settings() const {
    SweepSettings s;
    s.start = quint32(seStart->value());
    s.stop = quint32(seStop->value());
    s.byStep = rbStep->isChecked();
    s.points = sePoints->value();
    s.step = quint32(seStep->value());
    s.logScale = cbLog->isChecked();
    s.direction = SweepSettings::Direction(cbDirection->currentIndex());
    s.dwell = edDwell->text().trimmed();
    s.repeat = cbEndless->isChecked() ? 0 : seRepeat->value();
    return s;
}

void SweepPage::setSettings(const SweepSettings& s) {
    seStart->setValue(int(s.start));
    seStop->setValue(int(s.stop));
    (s.byStep ? rbStep : rbPoints)->setChecked(true);
    sePoints->setValue(s.points);
    seStep->setValue(int(s.step));
    cbLog->setChecked(s.logScale);
    cbDirection->setCurrentIndex(int(s.direction));
    edDwell->setText(s.dwell);
    cbEndless->setChecked(s.repeat == 0);
    // An endless setting leaves the count field alone: 0 lies below its range and would be turned
    // into 1.
    if (s.repeat > 0)
        seRepeat->setValue(s.repeat);
    // Called outright because a field set to the value it already has sends no signal.
    check();
}

// Gives the dwell only when a sweep can use it; check() parses the text again itself to tell a bad
// form from a time that is too short.
std::optional<std::chrono::microseconds> SweepPage::dwell() const {
    const auto d = parseDwell(edDwell->text().trimmed());
    if (!d || *d < kShortestDwell)
        return std::nullopt;
    return d;
}

// Works out the message and what is enabled anew from the fields, the runner and the link, so it
// is to be called after a change in any of them.
void SweepPage::check() {
    const bool idle = !m_runner;
    const auto typed = parseDwell(edDwell->text().trimmed());
    // The shortest dwell is what one frame takes on the line; less would run points together.
    if (!typed)
        lbDwell->setText(
            QStringLiteral("The dwell is milliseconds (500, 204.9, 500ms) or seconds (0.5s), "
                           "from %1 to 24 hours.")
                .arg(dwellText(kShortestDwell)));
    else if (*typed < kShortestDwell)
        lbDwell->setText(QStringLiteral("A point needs at least %1: one frame, its 200 ms pause "
                                        "and seven bytes at 14400 baud.")
                             .arg(dwellText(kShortestDwell)));
    else
        lbDwell->clear();
    const QString problem = settings().plan().problem();
    // A message about the dwell goes first, and the plan's problem takes the label only when it is
    // free. An empty label therefore means that both are in order, which is what the Start button
    // goes by below. problem() returns a bare phrase, so the capital and the full stop are added
    // here.
    if (!problem.isEmpty() && lbDwell->text().isEmpty())
        lbDwell->setText(problem.left(1).toUpper() + problem.mid(1) + u'.');
    cbLog->setEnabled(!rbStep->isChecked());
    sePoints->setEnabled(rbPoints->isChecked());
    seStep->setEnabled(rbStep->isChecked());
    seRepeat->setEnabled(!cbEndless->isChecked());
    for (QWidget* w :
         std::initializer_list<QWidget*>{seStart, seStop, rbPoints, rbStep, cbDirection, edDwell,
                                         cbEndless, cbPreset, btnSavePreset, btnDeletePreset})
        w->setEnabled(idle);
    // These four were set above by their own rules, so they are turned off after that; in the
    // other order a running sweep would leave some of them open to change.
    if (!idle) {
        for (QWidget* w : std::initializer_list<QWidget*>{sePoints, seStep, cbLog, seRepeat})
            w->setEnabled(false);
    }
    btnSweepStart->setEnabled(idle && lbDwell->text().isEmpty() &&
                              m_panel.link() == TForm1::Link::Connected);
    btnSweepPause->setEnabled(!idle);
    btnSweepStop->setEnabled(!idle);
    btnSweepPause->setText(m_runner && m_runner->phase() == SweepRunner::Phase::Paused
                               ? QStringLiteral("Resume")
                               : QStringLiteral("Pause"));
}

void SweepPage::startSweep() {
    const auto d = dwell();
    const SweepPlan plan = settings().plan();
    // The same conditions as for the Start button, tested again so that a call from elsewhere
    // cannot replace a running sweep or start one that cannot run.
    if (m_runner || !d || !plan.problem().isEmpty() || m_panel.link() != TForm1::Link::Connected)
        return;
    // The second callback tells the runner whether the panel has no frame pending.
    // FrameWriter::request() adds no frame while one is pending, so a point sent then would take
    // the place of the one before it.
    m_runner = std::make_unique<SweepRunner>(
        plan, *d, [this](quint32 hz) { sendPoint(hz); },
        [this] { return !m_panel.framePending(); });
    // A total can be larger than an int, in which the bar counts, so the bar's maximum is capped
    // at 1 << 30.
    const qint64 total = m_runner->total();
    // An endless sweep shows its place in the pass instead.
    pbSweep->setRange(
        0, int(std::min<qint64>(total > 0 ? total : qint64(plan.pass().size()), 1 << 30)));
    pbSweep->setValue(0);
    connect(m_runner.get(), &SweepRunner::pointSent, this, [this, total](qint64 i, quint32 hz) {
        // i counts from 0. In an endless sweep with a maximum of 5, i = 4 fills the bar and i = 5
        // shows 1 again.
        pbSweep->setValue(int(total > 0 ? i + 1 : i % pbSweep->maximum() + 1));
        lbSweepNow->setText(QStringLiteral("%1 Hz (point %2)").arg(hz).arg(i + 1));
    });
    connect(m_runner.get(), &SweepRunner::finished, this, &SweepPage::ended);
    // Signals are connected and the page is locked before start(), in case the runner sends or
    // ends within that call. Nothing below start() may use m_runner, as ended() may have emptied
    // it.
    check();
    m_runner->start();
}

void SweepPage::sendPoint(quint32 hz) {
    // Starts from the panel's present setting, so the waveform is kept. One set() for the run
    // flag, frequency and range makes for one changed() signal and never shows a half-made
    // setting.
    GeneratorSetting s = m_panel.state()->value();
    s.FStart = kRunning;
    s.Freq = hz;
    s.range = rangeFor(hz);
    m_panel.state()->set(s);
    // The panel reports a line that fails and goes to its disconnected state, which ends the
    // sweep (linkChanged); anything else it shows in its error box, and the sweep ends too.
    bool failed = true;
    // The flag is cleared only when SendData() returns normally; an exception skips that line and
    // leaves it true.
    platform::guarded(&m_panel, [&] {
        m_panel.SendData();
        failed = false;
    });
    // m_runner is tested again because a lost line may have ended the sweep during SendData(), and
    // ended() empties the pointer.
    if (failed && m_runner && m_runner->phase() == SweepRunner::Phase::Running)
        m_runner->fail(platform::comport::writeFailed);
}

void SweepPage::pauseOrResume() {
    if (!m_runner)
        return;
    if (m_runner->phase() == SweepRunner::Phase::Paused)
        m_runner->resume();
    else
        m_runner->pause();
    // Changes the button between Pause and Resume to match the runner's new phase.
    check();
}

void SweepPage::stopSweep() {
    if (!m_runner)
        return;
    // Set before stop(), since ended() may run within that call and reads the flag to say
    // "Stopped" and not "Done".
    m_stopAsked = true;
    m_runner->stop();
}

void SweepPage::ended(const QString& message) {
    // Not deleted from within its own signal.
    m_runner.release()->deleteLater();
    // The label still holds the last point sent, which is kept behind the outcome, as in "Done:
    // 1000 Hz (point 5)".
    const QString now = lbSweepNow->text();
    if (!message.isEmpty())
        lbSweepNow->setText(QStringLiteral("Stopped (%1): %2").arg(message, now));
    else
        lbSweepNow->setText(
            (m_stopAsked ? QStringLiteral("Stopped: %1") : QStringLiteral("Done: %1")).arg(now));
    // Cleared for the next sweep, which would otherwise be called stopped when it runs to its end.
    m_stopAsked = false;
    // m_runner is empty since release(), so this unlocks the fields, and whoever hears
    // sweepEnded() finds the page idle.
    check();
    emit sweepEnded(message);
}

void SweepPage::showPresets() {
    const QString shown = cbPreset->currentText();
    cbPreset->clear();
    cbPreset->addItems(sweeppresets::names());
    // Puts back the preset shown before. If it is gone, the index is -1 and no preset is shown,
    // instead of the first one, which adding items to an empty box selects.
    cbPreset->setCurrentIndex(cbPreset->findText(shown));
}

void SweepPage::savePreset(const QString& name) {
    sweeppresets::write(name, settings());
    showPresets();
    // showPresets() keeps the earlier choice, so the preset just saved has to be selected here.
    cbPreset->setCurrentIndex(cbPreset->findText(name));
}

void SweepPage::loadPreset(const QString& name) {
    // A preset that is gone or refused by fromStore() leaves the fields as they are.
    if (const auto s = sweeppresets::read(name))
        setSettings(*s);
}

} // namespace kestrune
