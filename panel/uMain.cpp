// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/uMain.h"

#include "knob/uZelkKnob.h"
#include "panel/Frame.h"
#include "platform/ErrorBox.h"
#include "platform/FirstPaint.h"
#include "platform/Fonts.h"
#include "platform/Settings.h"
#include "platform/WindowIcon.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QScreen>
#include <QSettings>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>
#include <memory>
#include <utility>

using platform::EComPort;

namespace kestrune {

namespace {

constexpr platform::TColor kKnobFace = 0x00B7DBFF;

// The port of the last successful Connect, in the program's settings (platform::openSettings).
constexpr char kLastPortKey[] = "lastPort";

// The captions were sized for Tahoma; a wider stand-in is narrowed until the caption fits.
void fitCaption(QPushButton* b) {
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    // A few pixels clear of the frame on each side.
    const int room =
        b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b).width() - 2 * 4;
    QFont f = b->font();
    int stretch = 100;
    while (QFontMetrics(f).horizontalAdvance(b->text()) > room && stretch > 60) {
        stretch -= 5;
        f.setStretch(stretch);
    }
    b->setFont(f);
}

QPushButton* makeButton(const QString& caption, const QRect& r, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setGeometry(r);
    b->setFont(platform::layoutFont(QStringLiteral("Tahoma"), 13, true));
    fitCaption(b);
    return b;
}

// Each control carries its layout name from where it is made: tests and accessibility find it so.
template <typename T> T* withObjectName(T* o, const char* name) {
    o->setObjectName(QLatin1String(name));
    return o;
}

QStringList waveItems() {
    QStringList items;
    for (const char* name : kWaveNames)
        items << QString::fromLatin1(name);
    return items;
}

QStringList rangeItems() {
    QStringList items;
    for (const FreqRange& r : kRanges)
        items << QString::fromLatin1(r.caption);
    return items;
}

} // namespace

TForm1::TForm1(QWidget* parent, platform::PortSource ports)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      Freq(m_state.value().Freq), FStart(m_state.value().FStart),
      m_frames(
          BComPort1, [this](int ms) { delay_ms(ms); }, m_state),
      // The system's list takes a scan of every terminal: the first paint shows the names alone
      // and the rest follows (FormCreate). A list given by a test is read as it is.
      m_startPorts(ports ? readPortsLater(ports) : QFuture<QList<platform::PortInfo>>()) {
    setWindowTitle(QStringLiteral("DDS AVR GEN by Orvane Electronics"));
    setWindowIcon(platform::windowIcon(QStringLiteral("org.ddsgen.Kestrune")));
    setFont(platform::layoutFont(QStringLiteral("Tahoma"), 13));
    setFixedSize(357, 342);

    btnConnect =
        withObjectName(makeButton(QStringLiteral("Connect"), {8, 8, 121, 25}, this), "btnConnect");
    btnDisconnect = withObjectName(makeButton(QStringLiteral("Disonnect"), {135, 8, 75, 25}, this),
                                   "btnDisconnect");
    btnDisconnect->setEnabled(false);

    cbPort = withObjectName(new PortBox(std::move(ports), this), "cbPort");
    cbPort->setGeometry(224, 9, 128, 24);
    cbPort->setEditText(QStringLiteral("cbPort"));

    seFreq = withObjectName(new SpinEdit(this), "seFreq");
    seFreq->setGeometry(8, 37, 121, 40);
    seFreq->setFont(platform::layoutFont(QStringLiteral("Tahoma"), 24));
    seFreq->setRange(static_cast<int>(kMinFreq), static_cast<int>(kMaxFreq));
    seFreq->setSingleStep(1);
    seFreq->SetValue(100);

    btnSend =
        withObjectName(makeButton(QStringLiteral("<---SET"), {135, 39, 75, 39}, this), "btnSend");
    btnStart =
        withObjectName(makeButton(QStringLiteral("START"), {216, 39, 65, 38}, this), "btnStart");
    btnStop =
        withObjectName(makeButton(QStringLiteral("STOP"), {288, 39, 65, 38}, this), "btnStop");
    btnSend->setEnabled(false);
    btnStart->setEnabled(false);
    btnStop->setEnabled(false);

    rgWave = withObjectName(new RadioGroup(QStringLiteral("WAVE FORM "), waveItems(), 3, this),
                            "rgWave");
    rgWave->setFont(platform::layoutFont(QStringLiteral("Tahoma"), 13, true));
    rgWave->setGeometry(6, 83, 346, 126);
    rgWave->SetItemIndex(0);
    rgWave->setEnabled(false);

    ZelkKnob1 = withObjectName(new TZelkKnob(this), "ZelkKnob1");
    ZelkKnob1->setGeometry(5, 213, 121, 121);
    ZelkKnob1->SetMin(1);
    // The range the panel starts in, with none chosen.
    ZelkKnob1->SetMax(kRanges[kStartRange].knobMax);
    ZelkKnob1->SetPosition(1);
    ZelkKnob1->SetfaceColor(kKnobFace);
    ZelkKnob1->SetHighlightedColor(platform::clBtnHighlight);
    ZelkKnob1->SetshadowedColor(platform::clBtnShadow);
    ZelkKnob1->SetInactiveColor(platform::clBtnShadow);
    ZelkKnob1->SetCaption(QStringLiteral("ZelkKnob1"));
    ZelkKnob1->setCursor(Qt::PointingHandCursor);
    ZelkKnob1->setEnabled(false);

    rgRange =
        withObjectName(new RadioGroup(QStringLiteral(" Range "), rangeItems(), 2, this), "rgRange");
    rgRange->setGeometry(132, 215, 215, 121);
    rgRange->setEnabled(false);

    Timer1 = withObjectName(new QTimer(this), "Timer1");
    Timer1->setInterval(100);
    Timer1->setSingleShot(true);
    // The pause is part of the protocol: a coarse timer could cut it short or stretch it.
    Timer1->setTimerType(Qt::PreciseTimer);

    // Every handler is entered through guarded(): an exception ends the handler and is shown in
    // the error box there, never passed on into Qt's event machinery.
    auto click = [this](QAbstractButton* b, void (TForm1::*h)(QObject*)) {
        connect(b, &QAbstractButton::clicked, this,
                [this, b, h] { platform::guarded(this, [&] { (this->*h)(b); }); });
    };
    click(btnConnect, &TForm1::btnConnectClick);
    click(btnDisconnect, &TForm1::btnDisconnectClick);
    click(btnSend, &TForm1::btnSendClick);
    click(btnStart, &TForm1::btnStartClick);
    click(btnStop, &TForm1::btnStopClick);
    connect(rgWave, &RadioGroup::OnClick, this,
            [this] { platform::guarded(this, [&] { rgWaveClick(rgWave); }); });
    connect(rgRange, &RadioGroup::OnClick, this,
            [this] { platform::guarded(this, [&] { rgRangeClick(rgRange); }); });
    connect(seFreq, &SpinEdit::OnChange, this,
            [this] { platform::guarded(this, [&] { seFreqChange(seFreq); }); });
    connect(ZelkKnob1, &TZelkKnob::OnChange, this, [this](TZelkKnob* Sender) {
        platform::guarded(this, [&] { ZelkKnob1Change(Sender); });
    });
    connect(ZelkKnob1, &TZelkKnob::OnMouseUp, this,
            [this](TZelkKnob* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X,
                   int Y) {
                platform::guarded(this, [&] { ZelkKnob1MouseUp(Sender, Button, Shift, X, Y); });
            });
    connect(Timer1, &QTimer::timeout, this,
            [this] { platform::guarded(this, [&] { Timer1Timer(Timer1); }); });
    BComPort1.SetOnLost([this] { platform::guarded(this, [&] { BComPort1Lost(); }); });

    wheelRest = withObjectName(new QTimer(this), "wheelRest");
    wheelRest->setSingleShot(true);
    wheelRest->setInterval(kWheelRestMs);
    // A coarse timer may fire a few percent early.
    wheelRest->setTimerType(Qt::PreciseTimer);
    connect(ZelkKnob1, &TZelkKnob::OnMouseWheel, wheelRest, qOverload<>(&QTimer::start));
    connect(wheelRest, &QTimer::timeout, this,
            [this] { platform::guarded(this, [&] { ZelkKnob1WheelRest(); }); });

    portWatch = new QTimer(this);
    portWatch->setInterval(1000);
    connect(portWatch, &QTimer::timeout, cbPort, &PortBox::follow);

    m_frames.setOnFrame([this](const FrameRecord& r) {
        m_frameLog.append(r);
        emit frameSent(r);
    });
    connect(&m_state, &GeneratorState::changed, this,
            [this](const GeneratorSetting& now, const GeneratorSetting& before) {
                platform::guarded(this, [&] { showState(now, before); });
            });

    FormCreate();

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

TForm1::~TForm1() {
    dropPendingFrame();
}

void TForm1::FormCreate() {
    // A port list that cannot be read is reported, and the panel still starts in its usual state.
    platform::guarded(this, [this] {
        if (m_startPorts.isValid())
            cbPort->refresh(std::exchange(m_startPorts, {}));
        else if (cbPort->source())
            cbPort->refresh();
        else
            cbPort->setPorts(
                platform::listSerialPortInfo([] { return platform::systemPortNames(); }));
    });
    chooseLastPort();
    portWatch->start();
    // The descriptions and tooltips of the system's ports, from the worker thread once the window
    // is up: the first frame shows the names alone, and the scan would compete with it.
    if (!cbPort->source())
        platform::afterFirstPaint(this, [this] { cbPort->follow(); });
    setState([this] { m_state.set(GeneratorSetting{kStopped, 0, 1000, kStartRange}); });
    seFreq->SetValue(1000);
    Scale = kRanges[kStartRange].scale;
}

void TForm1::chooseLastPort() {
    // A missing or unreadable store reads as no value: item 0, as on a first run. The stored port
    // is shown when it exists, listed or not (a typed path, a by-id name).
    const std::unique_ptr<QSettings> settings = platform::openSettings();
    const QString last =
        settings ? settings->value(QLatin1String(kLastPortKey)).toString() : QString();
    if (!last.isEmpty()) {
        const QString shown = cbPort->currentText();
        cbPort->setEditText(last);
        if (cbPort->namesExistingPort())
            return;
        cbPort->setEditText(shown);
    }
    if (cbPort->count() > 0)
        cbPort->setCurrentIndex(0);
}

void TForm1::setLink(Link link) {
    m_link = link;
    const bool on = link == Link::Connected;
    wheelRest->stop();
    btnConnect->setEnabled(!on);
    cbPort->setEnabled(!on);
    btnDisconnect->setEnabled(on);
    btnSend->setEnabled(on);
    btnStart->setEnabled(on);
    btnStop->setEnabled(false);
    rgWave->setEnabled(on);
    ZelkKnob1->setEnabled(on);
    rgRange->setEnabled(on);
    if (on)
        portWatch->stop();
    else
        portWatch->start();
    emit linkChanged();
}

void TForm1::btnConnectClick(QObject*) {
    BComPort1.SetPort(cbPort->currentText());
    if (BComPort1.Open()) {
        setLink(Link::Connected);
        if (const std::unique_ptr<QSettings> settings = platform::openSettings())
            settings->setValue(QLatin1String(kLastPortKey), BComPort1.Port());
    }
}

void TForm1::btnDisconnectClick(QObject*) {
    if (BComPort1.Close()) {
        // The port is gone: a frame waiting for its pause has nowhere to go.
        dropPendingFrame();
        setLink(Link::Disconnected);
    }
}

void TForm1::btnSendClick(QObject*) {
    SendData();
}

void TForm1::btnStartClick(QObject*) {
    setState([this] { m_state.setRunning(true); });
    btnStart->setEnabled(false);
    btnStop->setEnabled(true);
    SendData();
}

void TForm1::btnStopClick(QObject*) {
    setState([this] { m_state.setRunning(false); });
    btnStart->setEnabled(true);
    btnStop->setEnabled(false);
    SendData();
}

void TForm1::rgWaveClick(QObject*) {
    setState([this] { m_state.setWave(rgWave->ItemIndex()); });
    SendData();
}

void TForm1::rgRangeClick(QObject*) {
    const int i = rgRange->ItemIndex();
    if (i < 0 || i >= kRangeCount)
        return;
    // The knob first: its OnChange recomputes the field with the Scale still in force.
    ZelkKnob1->SetMax(kRanges[i].knobMax);
    Scale = kRanges[i].scale;
    setState([this, i] { m_state.setRange(i); });
}

void TForm1::seFreqChange(QObject*) {
    setState([this] { m_state.setFrequency(static_cast<quint32>(seFreq->Value())); });
}

void TForm1::setState(const std::function<void()>& change) {
    const bool outer = std::exchange(m_panelChanging, true);
    const auto restore = qScopeGuard([this, outer] { m_panelChanging = outer; });
    change();
}

void TForm1::showState(const GeneratorSetting& now, const GeneratorSetting& before) {
    if (m_panelChanging)
        return;
    // The controls are moved without their own reactions: no frame, and the knob does not
    // round the field to its steps.
    if (now.range != before.range) {
        const QSignalBlocker blockRange(rgRange);
        const QSignalBlocker blockKnob(ZelkKnob1);
        rgRange->SetItemIndex(now.range);
        ZelkKnob1->SetMax(kRanges[now.range].knobMax);
        Scale = kRanges[now.range].scale;
    }
    if (now.Freq != before.Freq || now.range != before.range) {
        const QSignalBlocker blockKnob(ZelkKnob1);
        const qint64 steps = (qint64(now.Freq) + Scale / 2) / Scale;
        ZelkKnob1->SetPosition(int(std::clamp<qint64>(steps, 1, ZelkKnob1->Max())));
    }
    // The field's own change notice finds the state already equal.
    if (quint32(seFreq->Value()) != now.Freq)
        seFreq->SetValue(int(now.Freq));
    if (rgWave->ItemIndex() != now.wave) {
        const QSignalBlocker blockWave(rgWave);
        rgWave->SetItemIndex(now.wave);
    }
    if (now.FStart != before.FStart && m_link == Link::Connected) {
        btnStart->setEnabled(!now.running());
        btnStop->setEnabled(now.running());
    }
}

void TForm1::ZelkKnob1Change(TZelkKnob*) {
    seFreq->SetValue(ZelkKnob1->Position() * Scale);
}

void TForm1::ZelkKnob1MouseUp(TZelkKnob*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
    seFreq->SetValue(ZelkKnob1->Position() * Scale);
    SendData();
}

void TForm1::ZelkKnob1WheelRest() {
    if (m_link != Link::Connected)
        return;
    seFreq->SetValue(ZelkKnob1->Position() * Scale);
    SendData();
}

void TForm1::SendData() {
    writing([this] { m_frames.request(); });
}

void TForm1::delay_ms(int deltime) {
    Timer1->setInterval(deltime);
    Timer1->start();
}

void TForm1::Timer1Timer(QObject*) {
    Timer1->stop();
    writing([this] { m_frames.pauseOver(); });
}

void TForm1::writing(const std::function<void()>& write) {
    try {
        write();
    } catch (const EComPort&) {
        if (!BComPort1.Lost())
            throw;
        BComPort1Lost();
    }
}

void TForm1::BComPort1Lost() {
    if (m_link != Link::Connected)
        return; // already handled
    dropPendingFrame();
    BComPort1.Close();
    setLink(Link::Lost);
    // The state comes first: the message box waits for the user.
    platform::guarded(this, [this] { cbPort->refresh(); });
    platform::showError(this, platform::comport::lost(BComPort1.Port()));
}

void TForm1::dropPendingFrame() {
    Timer1->stop();
    m_frames.drop();
}

void TForm1::closeEvent(QCloseEvent* e) {
    dropPendingFrame();
    QWidget::closeEvent(e);
}

} // namespace kestrune
