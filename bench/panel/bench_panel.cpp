// SPDX-License-Identifier: GPL-3.0-or-later
// The command frame's timing on a real pseudo-terminal, read by the virtual generator's line:
// click -> lead byte, the pause (at the program's own write calls, and as the far end sees it),
// and the spread of the six data bytes. Baselines in the same run:
// one byte written straight to the port (the line's own latency), a bare precise 200 ms timer
// (the pause's floor), and six one-byte writes back to back (the data bytes' floor). The click is
// measured again with the Bench window open on its log page, the log holding 1000 frames.
#include "generator/VirtualLine.h"
#include "panel/Bench.h"
#include "panel/Frame.h"
#include "panel/FrameWriter.h"
#include "panel/SweepRunner.h"
#include "panel/uMain.h"
#include "platform/ErrorBox.h"

#include <QApplication>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace {

using generator::Clock;

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Runs the event loop until `n` bytes have come (as a running program's loop would, free of
// sleeps), or gives up after two seconds.
bool waitForBytes(const generator::VirtualLine& line, std::size_t n) {
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    QEventLoop loop;
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (line.bytes().size() >= n || Clock::now() > deadline)
            loop.quit();
    });
    poll.start(1);
    if (line.bytes().size() < n)
        loop.exec();
    return line.bytes().size() >= n;
}

// Busy-waits off the event loop: for baselines that need no events.
bool spinForBytes(const generator::VirtualLine& line, std::size_t n) {
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    while (line.bytes().size() < n)
        if (Clock::now() > deadline)
            return false;
    return true;
}

struct Stats {
    double sum = 0, min = 1e300, max = 0;
    void add(double v) {
        sum += v;
        min = std::min(min, v);
        max = std::max(max, v);
    }
};

void clickSetFrame(benchmark::State& state, bool benchOpen) {
    generator::VirtualLine line;
    kestrune::TForm1 form;
    form.show();
    if (benchOpen) {
        auto* bench = new kestrune::Bench(form);
        bench->open();
        bench->window()->pages->setCurrentWidget(bench->window()->logView->parentWidget());
        kestrune::FrameRecord r;
        r.lead = kestrune::FrameRecord::Clock::now();
        r.data = kestrune::frameData(1, 4, 1000);
        for (int i = 0; i < 1000; ++i)
            form.frameLog()->append(r);
        QApplication::processEvents();
    }
    form.cbPort->setEditText(QString::fromStdString(line.path()));
    QTest::mouseClick(form.btnConnect, Qt::LeftButton);
    if (!form.BComPort1.Connected()) {
        state.SkipWithError("cannot connect to the pseudo-terminal");
        return;
    }
    Stats lead, pause, spread, written;
    for (auto _ : state) {
        line.clear();
        const auto clicked = Clock::now();
        QTest::mouseClick(form.btnSend, Qt::LeftButton);
        if (!waitForBytes(line, 1 + kestrune::FrameData().size())) {
            state.SkipWithError("the frame did not arrive");
            return;
        }
        const auto got = line.bytes();
        lead.add(ms(got[0].at - clicked));
        pause.add(ms(got[1].at - got[0].at));
        written.add(ms(form.frameWriter().lastPause()));
        spread.add(ms(got[6].at - got[1].at));
        state.SetIterationTime(seconds(got[0].at - clicked));
        // Let the window settle (pending repaints) before the next click.
        QApplication::processEvents();
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["lead_ms"] = lead.sum / n;
    state.counters["lead_max_ms"] = lead.max;
    state.counters["pause_ms"] = pause.sum / n;
    state.counters["pause_min_ms"] = pause.min;
    state.counters["pause_max_ms"] = pause.max;
    // The pause between the program's own write calls, free of the line's delivery.
    state.counters["write_pause_ms"] = written.sum / n;
    state.counters["write_pause_min_ms"] = written.min;
    state.counters["write_pause_max_ms"] = written.max;
    state.counters["spread_ms"] = spread.sum / n;
    state.counters["spread_max_ms"] = spread.max;
}

void BM_ClickSetFrame(benchmark::State& state) {
    clickSetFrame(state, false);
}

void BM_ClickSetFrameBenchOpen(benchmark::State& state) {
    clickSetFrame(state, true);
}

double worst(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}
double least(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}

// The repetitions' worst and least as well as their median: a worst case is the worst of all.
BENCHMARK(BM_ClickSetFrame)
    ->UseManualTime()
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("max", worst)
    ->ComputeStatistics("min", least);
BENCHMARK(BM_ClickSetFrameBenchOpen)
    ->UseManualTime()
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("max", worst)
    ->ComputeStatistics("min", least);

// From the far end hanging up to the panel's message about it, with the panel connected and idle.
void BM_LossNoticed(benchmark::State& state) {
    QStringList shown;
    const auto oldSink = platform::setErrorSink([&](QWidget*, const QString& m) { shown << m; });
    kestrune::TForm1 form;
    form.show();
    Stats took;
    for (auto _ : state) {
        generator::VirtualLine line;
        form.cbPort->setEditText(QString::fromStdString(line.path()));
        QTest::mouseClick(form.btnConnect, Qt::LeftButton);
        if (!form.BComPort1.Connected()) {
            state.SkipWithError("cannot connect to the pseudo-terminal");
            break;
        }
        shown.clear();
        const auto start = Clock::now();
        line.hangUp();
        QEventLoop loop;
        QTimer poll;
        poll.setTimerType(Qt::PreciseTimer);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!shown.isEmpty() || Clock::now() - start > std::chrono::seconds(2))
                loop.quit();
        });
        poll.start(0);
        loop.exec();
        if (shown.isEmpty()) {
            state.SkipWithError("the loss was not reported");
            break;
        }
        const auto d = Clock::now() - start;
        took.add(ms(d));
        state.SetIterationTime(seconds(d));
    }
    platform::setErrorSink(oldSink);
    state.counters["noticed_max_ms"] = took.max;
}
BENCHMARK(BM_LossNoticed)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("max", worst);

// A sweep's points as the command line sends them (runner, state, frame writer, a port on the
// virtual generator's line): the period between consecutive points' lead bytes, from the frame
// writer's own records (the time each lead byte's write was called), against the dwell.
constexpr auto kBenchDwell = std::chrono::milliseconds(250);
constexpr int kBenchPoints = 20;

void BM_SweepPeriod(benchmark::State& state) {
    generator::VirtualLine line({}, generator::VirtualLine::History::None);
    platform::TBComPort port;
    port.SetPort(QString::fromStdString(line.path()));
    port.Open();
    kestrune::GeneratorState generator;
    QTimer pause;
    pause.setSingleShot(true);
    pause.setTimerType(Qt::PreciseTimer);
    kestrune::FrameWriter frames(
        port,
        [&](int ms) {
            pause.setInterval(ms);
            pause.start();
        },
        generator);
    std::vector<Clock::time_point> leads;
    frames.setOnFrame([&](const kestrune::FrameRecord& r) { leads.push_back(r.lead); });
    QObject::connect(&pause, &QTimer::timeout, [&] { frames.pauseOver(); });
    kestrune::SweepPlan plan;
    plan.start = 100;
    plan.stop = 2000;
    plan.points = kBenchPoints;
    Stats error; // |period - dwell|
    double periodSum = 0;
    int periods = 0;
    for (auto _ : state) {
        leads.clear();
        kestrune::SweepRunner runner(
            plan, kBenchDwell,
            [&](quint32 hz) {
                generator.set({kestrune::kRunning, 0, hz, kestrune::kStartRange});
                frames.request();
            },
            [&] { return !frames.pending(); });
        QEventLoop loop;
        QObject::connect(&pause, &QTimer::timeout, &loop, [&] {
            if (runner.phase() == kestrune::SweepRunner::Phase::Done && !frames.pending())
                loop.quit();
        });
        runner.start();
        loop.exec();
        if (leads.size() != std::size_t(kBenchPoints)) {
            state.SkipWithError("the sweep did not send every point");
            return;
        }
        for (std::size_t i = 1; i < leads.size(); ++i) {
            const double p = ms(leads[i] - leads[i - 1]);
            periodSum += p;
            ++periods;
            error.add(std::abs(p - ms(kBenchDwell)));
        }
        state.SetIterationTime(seconds(leads.back() - leads.front()) / (kBenchPoints - 1));
    }
    state.counters["dwell_ms"] = ms(kBenchDwell);
    state.counters["period_ms"] = periods ? periodSum / periods : 0;
    state.counters["period_error_max_ms"] = error.max;
}
BENCHMARK(BM_SweepPeriod)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("max", worst);

// Baseline: the same points timed the simple way, a precise single-shot timer of one dwell armed
// again as each point goes out, so each point's lateness is carried into the next.
void BM_SweepPeriodRearmed(benchmark::State& state) {
    Stats error;
    double periodSum = 0;
    int periods = 0;
    for (auto _ : state) {
        std::vector<Clock::time_point> ticks;
        QEventLoop loop;
        QTimer t;
        t.setSingleShot(true);
        t.setTimerType(Qt::PreciseTimer);
        QObject::connect(&t, &QTimer::timeout, &loop, [&] {
            ticks.push_back(Clock::now());
            if (int(ticks.size()) == kBenchPoints)
                loop.quit();
            else
                t.start(kBenchDwell);
        });
        ticks.push_back(Clock::now());
        t.start(kBenchDwell);
        loop.exec();
        for (std::size_t i = 1; i < ticks.size(); ++i) {
            const double p = ms(ticks[i] - ticks[i - 1]);
            periodSum += p;
            ++periods;
            error.add(std::abs(p - ms(kBenchDwell)));
        }
        state.SetIterationTime(seconds(ticks.back() - ticks.front()) / (kBenchPoints - 1));
    }
    state.counters["period_ms"] = periods ? periodSum / periods : 0;
    state.counters["period_error_max_ms"] = error.max;
}
BENCHMARK(BM_SweepPeriodRearmed)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("max", worst);

void BM_RawByte(benchmark::State& state) {
    generator::VirtualLine line;
    platform::TBComPort port;
    port.SetPort(QString::fromStdString(line.path()));
    port.Open();
    const quint8 b = kestrune::kLeadByte;
    Stats lat;
    for (auto _ : state) {
        line.clear();
        const auto before = Clock::now();
        port.Write(&b, 1);
        if (!spinForBytes(line, 1)) {
            state.SkipWithError("the byte did not arrive");
            return;
        }
        const auto at = line.bytes()[0].at;
        lat.add(ms(at - before));
        state.SetIterationTime(seconds(at - before));
    }
    state.counters["lead_max_ms"] = lat.max;
}
BENCHMARK(BM_RawByte)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

void BM_BareTimer200(benchmark::State& state) {
    Stats over;
    for (auto _ : state) {
        QEventLoop loop;
        QTimer t;
        t.setSingleShot(true);
        t.setTimerType(Qt::PreciseTimer);
        QObject::connect(&t, &QTimer::timeout, &loop, &QEventLoop::quit);
        const auto start = Clock::now();
        t.start(200);
        loop.exec();
        const auto took = Clock::now() - start;
        over.add(ms(took));
        state.SetIterationTime(seconds(took));
    }
    state.counters["pause_max_ms"] = over.max;
}
BENCHMARK(BM_BareTimer200)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_RawSixBytes(benchmark::State& state) {
    generator::VirtualLine line;
    platform::TBComPort port;
    port.SetPort(QString::fromStdString(line.path()));
    port.Open();
    const kestrune::FrameData data = kestrune::frameData(kestrune::kRunning, 4, 1000);
    Stats spread;
    for (auto _ : state) {
        line.clear();
        for (quint8 b : data)
            port.Write(&b, 1);
        if (!spinForBytes(line, data.size())) {
            state.SkipWithError("the bytes did not arrive");
            return;
        }
        const auto got = line.bytes();
        spread.add(ms(got[5].at - got[0].at));
        state.SetIterationTime(std::max(seconds(got[5].at - got[0].at), 1e-9));
    }
    state.counters["spread_max_ms"] = spread.max;
}
BENCHMARK(BM_RawSixBytes)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

} // namespace
