// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "panel/Sweep.h"
#include "panel/SweepRunner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QWidget>
#include <chrono>
#include <memory>
#include <optional>

namespace kestrune {

class TForm1;

// A sweep's settings as the page shows them, and as a preset keeps them.
struct SweepSettings {
    enum class Direction { Up, Down, UpAndDown };
    quint32 start = 100;
    quint32 stop = 10000;
    bool byStep = false;
    int points = 20;
    quint32 step = 100;
    bool logScale = false;
    Direction direction = Direction::Up;
    QString dwell = QStringLiteral("500");
    int repeat = 1; // 0: endless

    // The plan the runner takes: up from the lower frequency to the higher, down the other way.
    SweepPlan plan() const;

    friend bool operator==(const SweepSettings&, const SweepSettings&) = default;
};

// Named sweep settings in the program's settings, a group of their own.
namespace sweeppresets {
inline constexpr char kGroup[] = "SweepPresets";
QStringList names();
std::optional<SweepSettings> read(const QString& name);
void write(const QString& name, const SweepSettings& s);
void remove(const QString& name);
} // namespace sweeppresets

// The Bench window's sweep page: the settings, Start, Pause/Resume and Stop, the progress and the
// frequency sent last. Each point goes out through the panel as one frame with the panel's
// waveform and the run flag 1, so the panel's field and knob follow the sweep. A lost line or
// Disconnect ends the sweep (the panel gives its message); a frame under way is always finished.
class SweepPage : public QWidget {
    Q_OBJECT
public:
    explicit SweepPage(TForm1& panel, QWidget* parent = nullptr);
    ~SweepPage() override;

    QSpinBox* seStart;
    QSpinBox* seStop;
    QRadioButton* rbPoints;
    QSpinBox* sePoints;
    QRadioButton* rbStep;
    QSpinBox* seStep;
    QCheckBox* cbLog;
    QComboBox* cbDirection;
    QLineEdit* edDwell;
    QLabel* lbDwell; // says what the dwell lacks
    QSpinBox* seRepeat;
    QCheckBox* cbEndless;
    QPushButton* btnSweepStart;
    QPushButton* btnSweepPause; // Pause, and Resume while paused
    QPushButton* btnSweepStop;
    QProgressBar* pbSweep;
    QLabel* lbSweepNow;
    QComboBox* cbPreset;
    QPushButton* btnSavePreset;
    QPushButton* btnDeletePreset;

    SweepSettings settings() const;
    void setSettings(const SweepSettings& s);
    // The dwell typed, or nothing with the reason in lbDwell.
    std::optional<std::chrono::microseconds> dwell() const;
    const SweepRunner* runner() const { return m_runner.get(); }

    void savePreset(const QString& name);
    void loadPreset(const QString& name);

signals:
    // The sweep ended: its last point sent, stopped, or the line gone (message not empty).
    void sweepEnded(const QString& message);

private:
    void startSweep();
    void pauseOrResume();
    void stopSweep();
    void ended(const QString& message);
    void check();
    void sendPoint(quint32 hz);
    void showPresets();

    TForm1& m_panel;
    std::unique_ptr<SweepRunner> m_runner;
    bool m_stopAsked = false;
};

} // namespace kestrune
