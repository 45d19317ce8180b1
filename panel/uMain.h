// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "panel/Controls.h"
#include "panel/FrameWriter.h"
#include "panel/GeneratorState.h"
#include "panel/PortBox.h"
#include "platform/SerialPort.h"

#include <QPushButton>
#include <QTimer>
#include <QWidget>

class TZelkKnob;

namespace kestrune {

// The generator control panel: the serial port, the frequency field and knob with its ranges,
// the waveform choice, and the buttons that send the command frame.
class TForm1 : public QWidget {
    Q_OBJECT
    // First, so that Freq and FStart below can name its parts.
    GeneratorState m_state;

public:
    // The connection as the panel sees it. Lost: the line went away under an open port; the panel
    // is back in its disconnected state until the next Connect.
    enum class Link { Disconnected, Connected, Lost };

    // `ports` is where the port box's list comes from: the system's serial ports unless a test
    // gives its own.
    explicit TForm1(QWidget* parent = nullptr, platform::PortSource ports = {});
    ~TForm1() override;

    QPushButton* btnConnect;
    QPushButton* btnDisconnect;
    PortBox* cbPort;
    SpinEdit* seFreq;
    QPushButton* btnSend;
    QPushButton* btnStart;
    QPushButton* btnStop;
    RadioGroup* rgWave;
    TZelkKnob* ZelkKnob1;
    RadioGroup* rgRange;
    platform::TBComPort BComPort1;
    QTimer* Timer1;
    // While disconnected, reads the port list again once a second.
    QTimer* portWatch;
    // Started by each turn of the wheel over the knob: when the wheel has rested this long, one
    // frame goes out, as after a mouse release over the knob.
    QTimer* wheelRest;
    static constexpr int kWheelRestMs = 300;

    // The generator's state: its frequency and run flag as the panel knows them (read-only here;
    // they change through state()). Scale is the hertz per knob step of the state's range.
    const quint32& Freq;
    const quint8& FStart;
    qint32 Scale = 0;

    // The generator's state that the panel shows and its frames carry. A change made elsewhere
    // (not by the panel's own controls) moves the field, the knob, the waveform and range items
    // and START/STOP to it, and sends nothing.
    GeneratorState* state() { return &m_state; }
    const GeneratorState* state() const { return &m_state; }
    // Every frame the program has sent on this window's port, the newest last.
    FrameLog* frameLog() { return &m_frameLog; }

    // Writes the lead byte and arms the pause; the data bytes follow from Timer1Timer with the
    // state of that moment. A request during the pause joins that frame.
    void SendData();
    // Arms Timer1 for deltime ms; the window keeps handling events meanwhile.
    void delay_ms(int deltime);
    // True from the lead byte until the data bytes are written or dropped.
    bool framePending() const { return m_frames.pending(); }
    const FrameWriter& frameWriter() const { return m_frames; }
    Link link() const { return m_link; }

    void FormCreate();
    void btnConnectClick(QObject* Sender);
    void btnDisconnectClick(QObject* Sender);
    void btnSendClick(QObject* Sender);
    void btnStartClick(QObject* Sender);
    void btnStopClick(QObject* Sender);
    void rgWaveClick(QObject* Sender);
    void rgRangeClick(QObject* Sender);
    void seFreqChange(QObject* Sender);
    void ZelkKnob1Change(TZelkKnob* Sender);
    void ZelkKnob1MouseUp(TZelkKnob* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift,
                          int X, int Y);
    void Timer1Timer(QObject* Sender);
    // The open line went away: the one message, and the state after Disconnect.
    void BComPort1Lost();
    // The wheel has rested over the knob: the field as after a release, and one frame.
    void ZelkKnob1WheelRest();

signals:
    // A frame is out, its data bytes written (after it is in frameLog()).
    void frameSent(const kestrune::FrameRecord& record);
    // Connect, Disconnect or a lost line changed link().
    void linkChanged();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void setLink(Link link);
    // Runs a write; a write that fails because the line is gone is handled as that loss.
    void writing(const std::function<void()>& write);
    void chooseLastPort();
    void dropPendingFrame();
    // The panel's own controls change the state through this: its change is not shown back.
    void setState(const std::function<void()>& change);
    void showState(const GeneratorSetting& now, const GeneratorSetting& before);

    FrameWriter m_frames;
    FrameLog m_frameLog;
    Link m_link = Link::Disconnected;
    bool m_panelChanging = false;
    // The port list, read while the window is being built.
    QFuture<QList<platform::PortInfo>> m_startPorts;
};

} // namespace kestrune
