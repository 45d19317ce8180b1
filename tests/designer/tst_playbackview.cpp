// SPDX-License-Identifier: GPL-3.0-or-later
// The playback view with real widgets: its fields and what it says the generator produces, the
// band-limit as one undo step of the designer window, following the document while a spectrum
// is being computed, and what it remembers.
#include "designer/window/PlaybackView.h"

#include "designer/document/TableDocument.h"
#include "designer/raster/Presets.h"
#include "designer/wave/Harmonics.h"
#include "designer/window/uMain.h"
#include "tests/designer/WindowDriver.h"

#include <QAbstractAxis>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QRegularExpression>
#include <QScatterSeries>
#include <QSemaphore>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUndoStack>
#include <QWheelEvent>
#include <random>

using tabulor::DdsSetup;
using tabulor::LineKind;
using tabulor::PlaybackView;
using tabulor::TForm1;
using tabulor::WaveTable;
using windowdriver::clearButton;

namespace {

WaveTable preset(const char* caption) {
    return tabulor::presetValues(*tabulor::findPreset(caption));
}

// Random values: the spectrum with the most lines, the slow case.
WaveTable randomTable(unsigned seed) {
    std::mt19937 rng(seed);
    WaveTable t{};
    for (auto& v : t)
        v = std::uint8_t(rng() & 0xff);
    return t;
}

// Types `text` into a field as a user does: select what is there, type, Enter.
void typeInto(QAbstractSpinBox* field, const QString& text) {
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

void waitShown(const PlaybackView& view) {
    QTRY_VERIFY_WITH_TIMEOUT(!view.computing(), 20000);
}

// Shows the view and waits until it shows what it computed; false when either does not come.
bool shownAndSettled(PlaybackView& view) {
    view.show();
    return QTest::qWaitForWindowExposed(&view) &&
           QTest::qWaitFor([&view] { return !view.computing(); }, 20000);
}

size_t linesOfKind(const tabulor::Spectrum& s, LineKind kind) {
    return size_t(std::count_if(s.lines.begin(), s.lines.end(),
                                [kind](const tabulor::SpectralLine& l) { return l.kind == kind; }));
}

// The charts show the spectrum the view says it shows: three points a stem, by kind.
void checkSpectrumChart(const PlaybackView& view) {
    const tabulor::Spectrum& s = view.shownSpectrum();
    QCOMPARE(size_t(view.harmonicSeries->count()), 3 * linesOfKind(s, LineKind::Harmonic));
    QCOMPARE(size_t(view.aliasSeries->count()), 3 * linesOfKind(s, LineKind::Alias));
    QCOMPARE(view.spurSeries->count(), s.worstSpur ? 1 : 0);
}

// The colour a series draws its lines in.
QRgb view_colour(const QLineSeries* series) {
    return series->pen().color().rgb();
}

// Holds the view's worker thread while it lives (or until opened), so that a spectrum the view
// hands to it stays in flight for as long as the test needs.
class WorkerGate {
public:
    explicit WorkerGate(PlaybackView& view) {
        QCOMPARE(view.spectrumWorker()->maxThreadCount(), 1);
        view.spectrumWorker()->start([this] {
            m_entered.release();
            m_gate.acquire();
        });
        m_entered.acquire();
    }
    ~WorkerGate() { open(); }
    void open() {
        if (!m_open)
            m_gate.release();
        m_open = true;
    }

private:
    QSemaphore m_entered;
    QSemaphore m_gate;
    bool m_open = false;
};

QString settingsFile() {
    return QStringLiteral("%1/%2/%3.conf")
        .arg(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
             QCoreApplication::organizationName(), QCoreApplication::applicationName());
}

} // namespace

class TestPlaybackView : public QObject {
    Q_OBJECT
    QTemporaryDir m_config;

private slots:
    void initTestCase() {
        // Settings in a folder of the test's own, never the user's.
        QVERIFY(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        QCoreApplication::setOrganizationName(QStringLiteral("Orvane Electronics"));
        QCoreApplication::setApplicationName(QStringLiteral("Tabulor"));
    }
    void init() { QFile::remove(settingsFile()); }

    // Typed into the fields, the setup gives the produced frequency and word Playback gives, or
    // says why the loop cannot play it; the spectrum follows the new setup.
    void fieldsGiveTheProducedFrequency_data() {
        QTest::addColumn<QString>("freq");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("bits");
        QTest::addColumn<bool>("playable");
        QTest::newRow("odd word at the defaults") << "123457"
                                                  << "1600000"
                                                  << "24" << true;
        QTest::newRow("8 bits: a coarse word, 25 % off") << "10000"
                                                         << "1600000"
                                                         << "8" << true;
        QTest::newRow("32 bits at 16 MHz") << "440"
                                           << "16000000"
                                           << "32" << true;
        QTest::newRow("half the rate cannot be played") << "800000"
                                                        << "1600000"
                                                        << "24" << false;
        QTest::newRow("too low for 8 bits: the accumulator stands") << "1000"
                                                                    << "1600000"
                                                                    << "8" << false;
    }
    void fieldsGiveTheProducedFrequency() {
        QFETCH(QString, freq);
        QFETCH(QString, rate);
        QFETCH(QString, bits);
        QFETCH(bool, playable);
        tabulor::TableDocument doc(platform::clYellow, platform::clBlack);
        doc.applyTable(preset("SIN"), QStringLiteral("SIN"));
        PlaybackView view(&doc);
        QVERIFY(shownAndSettled(view));
        typeInto(view.rateField, rate);
        typeInto(view.bitsField, bits);
        typeInto(view.frequencyField, freq);
        const DdsSetup setup{freq.toDouble(), rate.toDouble(), bits.toInt()};
        QCOMPARE(view.setup().freq, setup.freq);
        QCOMPARE(view.setup().rate, setup.rate);
        QCOMPARE(view.setup().bits, setup.bits);
        waitShown(view);
        const QString text = view.producedLabel->text();
        QCOMPARE(view.shownSetup().freq, setup.freq);
        QCOMPARE(view.shownSetup().bits, setup.bits);
        if (!playable) {
            QCOMPARE(text, QStringLiteral("Cannot play: ") + tabulor::checkDds(setup));
            QVERIFY(!view.bandLimitButton->isEnabled());
            QCOMPARE(view.dacSeries->count(), 0);
            QCOMPARE(view.harmonicSeries->count(), 0);
            return;
        }
        const tabulor::Produced p = tabulor::produced(setup);
        QVERIFY2(text.contains(QString::number(p.freq, 'f', 3) + QStringLiteral(" Hz")),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("M = %1 ").arg(p.word)), qPrintable(text));
        // The error with its sign and enough digits to tell it (three significant ones at least
        // when it is below 0.01 Hz).
        const QRegularExpressionMatch error =
            QRegularExpression(QStringLiteral("error ([+-][0-9.]+) Hz")).match(text);
        QVERIFY2(error.hasMatch(), qPrintable(text));
        QVERIFY2(std::abs(error.captured(1).toDouble() - p.error) <=
                     std::max(0.0005, 0.005 * std::abs(p.error)),
                 qPrintable(text));
        // The DAC's first samples, held one sample period each (or fewer of them, each held
        // longer, when the stretch has too many to draw).
        const std::vector<std::uint8_t> first = tabulor::dacSamples(preset("SIN"), setup, 2);
        QCOMPARE(view.dacSeries->at(0).y(), double(first[0]));
        QCOMPARE(view.shownSpectrum().produced.word, p.word);
        QCOMPARE(view.shownSpectrum().lines.size(),
                 tabulor::spectrum(preset("SIN"), setup).lines.size());
        checkSpectrumChart(view);
    }

    // The chart shows the lines of the settings shown and no others, after the settings were
    // changed as a user changes them: a grab of the view after the change is the grab of a view
    // shown afresh with the new settings.
    void chartShowsOnlyTheLinesOfTheSettings_data() {
        QTest::addColumn<QStringList>("before"); // frequency, rate, bits
        QTest::addColumn<QStringList>("after");
        QTest::newRow("f 1000 Hz to 1 Hz")
            << QStringList{"1000", "", ""} << QStringList{"1", "", ""};
        QTest::newRow("f 1 kHz to 10 Hz")
            << QStringList{"1000", "", ""} << QStringList{"10", "", ""};
        QTest::newRow("8 bits at 300 kHz to 32 bits at 1 Hz")
            << QStringList{"300000", "", "8"} << QStringList{"1", "", "32"};
        QTest::newRow("Fs 1000 Hz to 3 Hz at 1 Hz")
            << QStringList{"1", "1000", ""} << QStringList{"", "3", ""};
    }
    void chartShowsOnlyTheLinesOfTheSettings() {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        tabulor::TableDocument doc(platform::clYellow, platform::clBlack);
        doc.applyTable(preset("SQR"), QStringLiteral("SQR"));
        const auto type = [](PlaybackView& view, const QStringList& fields) {
            // The rate first, so that a lower frequency is never refused on the way.
            if (!fields[1].isEmpty())
                typeInto(view.rateField, fields[1]);
            if (!fields[2].isEmpty())
                typeInto(view.bitsField, fields[2]);
            if (!fields[0].isEmpty())
                typeInto(view.frequencyField, fields[0]);
        };
        const auto enter = [&type](PlaybackView& view, const QStringList& fields) {
            type(view, fields);
            waitShown(view);
        };
        PlaybackView changed(&doc);
        changed.resize(700, 900);
        QVERIFY(shownAndSettled(changed));
        enter(changed, before);
        QVERIFY(changed.shownSpectrum().lines.size() > 1);
        QTest::qWait(50); // painted once with the first lines
        changed.spectrumChart->grab();
        {
            // While the new spectrum is being computed, no line of the old settings is shown.
            WorkerGate gate(changed);
            type(changed, after);
            QVERIFY(changed.computing());
            // The loop turns (the view refreshes from a timer); the held worker cannot finish.
            for (const QXYSeries* series : std::initializer_list<const QXYSeries*>{
                     changed.harmonicSeries, changed.aliasSeries, changed.imageSeries,
                     changed.spurSeries})
                QTRY_COMPARE(series->count(), 0);
            QVERIFY(changed.computing());
        }
        waitShown(changed);
        QCoreApplication::processEvents();
        const QImage seen = changed.spectrumChart->grab().toImage();

        QFile::remove(settingsFile());
        PlaybackView fresh(&doc);
        fresh.resize(700, 900);
        QVERIFY(shownAndSettled(fresh));
        enter(fresh,
              {QString::number(changed.frequencyField->value(), 'f', 3),
               QString::number(changed.rateField->value(), 'f', 3), changed.bitsField->text()});
        QCOMPARE(fresh.setup().freq, changed.setup().freq);
        QCOMPARE(fresh.setup().rate, changed.setup().rate);
        QCOMPARE(fresh.setup().bits, changed.setup().bits);
        QCoreApplication::processEvents();
        const QImage shown = fresh.spectrumChart->grab().toImage();
        const auto count = [](const QImage& image, QRgb colour) {
            int n = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    n += image.pixel(x, y) == colour;
            return n;
        };
        const QRgb red = view_colour(changed.aliasSeries);
        const QRgb blue = view_colour(changed.harmonicSeries);
        QCOMPARE(count(seen, red), count(shown, red));
        QCOMPARE(count(seen, blue), count(shown, blue));
        QVERIFY(seen == shown);
    }

    // The range reaches to Fs or 2 Fs with the DAC's images; the frequency axis follows; the
    // choice, the log axis and the level bottom are there at the next start.
    void rangeAndLevelsChosenAndRemembered() {
        tabulor::TableDocument doc(platform::clYellow, platform::clBlack);
        doc.applyTable(preset("SIN"), QStringLiteral("SIN"));
        {
            PlaybackView view(&doc);
            QVERIFY(shownAndSettled(view));
            QCOMPARE(view.shownSpectrum().range, tabulor::SpectrumRange::HalfRate);
            QCOMPARE(view.imageSeries->count(), 0);
            const auto halfRateLines = view.shownSpectrum().linesAboveFloor;
            view.rangeField->setCurrentIndex(2);
            view.bottomField->setValue(-130);
            view.logFrequencyBox->setChecked(true);
            waitShown(view);
            const tabulor::Spectrum& s = view.shownSpectrum();
            QCOMPARE(s.range, tabulor::SpectrumRange::TwiceRate);
            QCOMPARE(size_t(view.imageSeries->count()), 3 * linesOfKind(s, LineKind::Image));
            QVERIFY(linesOfKind(s, LineKind::Image) > 0);
            QVERIFY(s.linesAboveFloor > halfRateLines); // down to -120 dBc now
            QCOMPARE(view.frequencySpan().second, 2 * view.setup().rate);
            QVERIFY(view.spectrumChart->chart()->axes(Qt::Horizontal).first()->type() ==
                    QAbstractAxis::AxisTypeLogValue);
            checkSpectrumChart(view);
        }
        PlaybackView view(&doc);
        QCOMPARE(view.range(), tabulor::SpectrumRange::TwiceRate);
        QCOMPARE(view.bottomField->value(), -130);
        QVERIFY(view.logFrequencyBox->isChecked());
        QCOMPARE(view.setup().rate, tabulor::kDefaultSampleRate);
    }

    // Pointing at a stem names it; the wheel and a drag zoom the frequency axis, a double click
    // and the button show the whole range again: twice, and on a logarithmic axis too.
    void pointAndZoom_data() {
        QTest::addColumn<bool>("log");
        QTest::newRow("linear frequency axis") << false;
        QTest::newRow("logarithmic frequency axis") << true;
    }
    void pointAndZoom() {
        QFETCH(bool, log);
        tabulor::TableDocument doc(platform::clYellow, platform::clBlack);
        doc.applyTable(tabulor::harmonicTable(tabulor::parseHarmonics(u"1,0,0.25").mix),
                       QStringLiteral("mix"));
        PlaybackView view(&doc);
        view.resize(700, 900);
        QVERIFY(shownAndSettled(view));
        typeInto(view.rateField, QStringLiteral("1600000"));
        typeInto(view.frequencyField, QStringLiteral("500000"));
        view.logFrequencyBox->setChecked(log);
        waitShown(view);
        view.spectrumChart->grab(); // laid out for the axis now shown
        QWidget* port = view.spectrumChart->viewport();
        QChart* chart = view.spectrumChart->chart();
        const auto at = [&](double hz, double dbc) {
            const QPointF p = chart->mapToPosition(QPointF(hz / 1e3, dbc), view.harmonicSeries);
            return view.spectrumChart->mapFromScene(chart->mapToScene(p));
        };
        // The alias at 100 kHz, -10.7 dBc: its stem half way up, then beside it.
        const tabulor::SpectralLine* alias =
            tabulor::nearestLine(view.shownSpectrum().lines, 100000);
        QVERIFY(alias && alias->kind == LineKind::Alias);
        // The pointer comes into the window and clicks it first, as on a desktop (the offscreen
        // platform would otherwise route moves as if the last test's double click still held).
        QTest::mouseMove(&view, QPoint(2, 2));
        QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(2, 2));
        for (int round = 0; round < 2; ++round) {
            QTest::mouseMove(port, at(100000, -50));
            QTRY_COMPARE(view.hoverLabel->text(), tabulor::lineText(*alias));
            QTest::mouseMove(port, at(100000, -5)); // above its head
            QTRY_COMPARE(view.hoverLabel->text(), QString());
            QTest::mouseMove(port, at(300000, -50)); // no stem there
            QTRY_COMPARE(view.hoverLabel->text(), QString());
        }

        const auto whole = view.frequencySpan();
        for (int round = 0; round < 2; ++round) {
            // Three notches in around 500 kHz: narrower, still about 500 kHz.
            const QPoint centre = at(500000, -50);
            for (int i = 0; i < 3; ++i) {
                QWheelEvent wheel(centre, port->mapToGlobal(centre), QPoint(), QPoint(0, 120),
                                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(port, &wheel);
            }
            auto span = view.frequencySpan();
            QVERIFY2(span.first > whole.first && span.second < whole.second,
                     qPrintable(QStringLiteral("%1..%2").arg(span.first).arg(span.second)));
            QVERIFY(span.first < 500000 && span.second > 500000);
            QVERIFY(view.resetZoomButton->isEnabled());
            view.resetZoomButton->click();
            QCOMPARE(view.frequencySpan(), whole);

            // A drag from 100 kHz to 600 kHz shows that range.
            const QPoint from = at(100000, -50);
            const QPoint to = at(600000, -50);
            QTest::mousePress(port, Qt::LeftButton, {}, from);
            QTest::mouseMove(port, to);
            QTest::mouseRelease(port, Qt::LeftButton, {}, to);
            span = view.frequencySpan();
            QVERIFY2(std::abs(span.first - 100000) < 5000 && std::abs(span.second - 600000) < 5000,
                     qPrintable(QStringLiteral("%1..%2").arg(span.first).arg(span.second)));
            QTest::mouseDClick(port, Qt::LeftButton, {}, to);
            QCOMPARE(view.frequencySpan(), whole);
            QTest::mouseMove(port, at(100000, -50));
            QTRY_COMPARE(view.hoverLabel->text(), tabulor::lineText(*alias));
            QVERIFY(!view.resetZoomButton->isEnabled());
        }
    }

    // One click, one step of the designer window's history: Ctrl+Z there brings the table back,
    // and the view follows both ways, twice in a row.
    void bandLimitIsOneUndoStep() {
        TForm1 form;
        form.show();
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.preset(tabulor::findPreset("SQR")->code);
        const WaveTable square = *form.document()->table();
        PlaybackView view(form.document());
        // An odd word: the harmonics from above Fs/2 fall between the table's own.
        view.frequencyField->setValue(47000);
        QVERIFY(shownAndSettled(view));
        QCOMPARE(view.shownTable(), square);
        // The strongest alias: the worst spur of a square wave is its own harmonic 3.
        const auto strongestAlias = [&view] {
            double level = -1000;
            for (const tabulor::SpectralLine& l : view.shownSpectrum().lines)
                if (l.kind == LineKind::Alias)
                    level = std::max(level, l.level);
            return level;
        };
        const double spurBefore = strongestAlias();
        const WaveTable limited = tabulor::bandLimited(square, view.setup());
        QVERIFY(limited != square);

        for (int round = 0; round < 2; ++round) {
            const int steps = form.document()->undoStack()->index();
            QVERIFY(view.bandLimitButton->isEnabled());
            QTest::mouseClick(view.bandLimitButton, Qt::LeftButton);
            QCOMPARE(form.document()->table(), limited);
            QCOMPARE(form.document()->undoStack()->index(), steps + 1);
            QCOMPARE(form.document()->undoStack()->undoText(), QStringLiteral("Band-limit for f"));
            waitShown(view);
            QCOMPARE(view.shownTable(), limited);
            // What folded back is gone: only the hold's steps are left to alias.
            QVERIFY(strongestAlias() < spurBefore - 15);
            checkSpectrumChart(view);

            QApplication::setActiveWindow(&form);
            QVERIFY(QTest::qWaitForWindowActive(&form));
            clearButton(form)->setFocus();
            QTest::keyClick(clearButton(form), Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(form.document()->table(), square);
            waitShown(view);
            QCOMPARE(view.shownTable(), square);
            QCOMPARE(strongestAlias(), spurBefore);
        }
    }

    // Changes while a spectrum is on the worker, with the loop turning between them as a
    // slider's moves do: the old result is dropped, the burst is one more computation, and the
    // view ends with the newest table.
    void newestTableWinsOverOneInFlight() {
        tabulor::TableDocument doc(platform::clYellow, platform::clBlack);
        PlaybackView view(&doc);
        QVERIFY(shownAndSettled(view));
        QSignalSpy updated(&view, &PlaybackView::updated);
        const int runs = view.spectrumRuns();

        WaveTable last{};
        {
            WorkerGate gate(view);
            doc.applyTable(randomTable(1), QStringLiteral("random"));
            view.refresh();
            for (unsigned seed = 2; seed < 12; ++seed) {
                last = randomTable(seed);
                doc.applyTable(last, QStringLiteral("random"));
                QTest::qWait(1);
                QVERIFY(view.computing());
                // The wave follows at once.
                QCOMPARE(view.dacSeries->at(0).y(),
                         double(tabulor::dacSamples(last, view.setup(), 1)[0]));
            }
            QCOMPARE(updated.count(), 0);
        }
        waitShown(view);
        QCOMPARE(updated.count(), 1);
        QCOMPARE(view.spectrumRuns(), runs + 2);
        QCOMPARE(view.shownTable(), last);
        const tabulor::Spectrum expected = tabulor::spectrum(last, view.setup());
        QCOMPARE(view.shownSpectrum().linesAboveFloor, expected.linesAboveFloor);
        QCOMPARE(view.shownSpectrum().worstSpur->freq, expected.worstSpur->freq);
        checkSpectrumChart(view);
    }

    // The slow case is computed while the event loop goes on: the wave and the produced
    // frequency are there at once, the fields take what the user types, and the spectrum
    // follows for the newest setup when the worker is done.
    void slowSpectrumLeavesTheLoopRunning() {
        tabulor::TableDocument doc(platform::clYellow, platform::clBlack);
        PlaybackView view(&doc);
        QVERIFY(shownAndSettled(view));
        int turnsWhileComputing = 0;
        QTimer tick;
        tick.setInterval(0);
        connect(&tick, &QTimer::timeout, [&] { turnsWhileComputing += view.computing(); });

        const WaveTable noise = randomTable(99);
        {
            WorkerGate gate(view);
            tick.start();
            doc.applyTable(noise, QStringLiteral("random"));
            view.refresh();
            QVERIFY(view.computing());
            QVERIFY(!view.shownTable() || *view.shownTable() != noise);
            QCOMPARE(view.dacSeries->at(0).y(),
                     double(tabulor::dacSamples(noise, view.setup(), 1)[0]));
            QTRY_VERIFY(turnsWhileComputing >= 3);
            typeInto(view.frequencyField, QStringLiteral("3000"));
            const auto word = tabulor::produced(DdsSetup{3000.0}).word;
            QTRY_VERIFY(view.producedLabel->text().contains(QStringLiteral("M = %1 ").arg(word)));
            QVERIFY(view.computing());
        }
        // Unhindered, the slow case itself.
        waitShown(view);
        tick.stop();
        QCOMPARE(view.shownTable(), noise);
        QCOMPARE(view.shownSetup().freq, 3000.0);
        QCOMPARE(view.shownSpectrum().linesAboveFloor,
                 tabulor::spectrum(noise, view.setup()).linesAboveFloor);
        checkSpectrumChart(view);
    }

    // On a page not shown (another tab, the window closed) the view computes nothing while the
    // table changes, and catches up when shown; twice, as a user switches back and forth.
    void hiddenViewCatchesUpWhenShown() {
        tabulor::TableDocument doc(platform::clYellow, platform::clBlack);
        PlaybackView view(&doc);
        QVERIFY(shownAndSettled(view));
        for (unsigned round = 0; round < 2; ++round) {
            view.hide();
            const int runs = view.spectrumRuns();
            WaveTable last{};
            for (unsigned seed = 0; seed < 3; ++seed) {
                last = randomTable(10 * round + seed);
                doc.applyTable(last, QStringLiteral("random"));
                QTest::qWait(5);
            }
            QCOMPARE(view.spectrumRuns(), runs);
            QVERIFY(view.computing());
            view.show();
            waitShown(view);
            QCOMPARE(view.spectrumRuns(), runs + 1);
            QCOMPARE(view.shownTable(), last);
            QCOMPARE(view.dacSeries->at(0).y(),
                     double(tabulor::dacSamples(last, view.setup(), 1)[0]));
        }
    }

    // Before the drawing is processed there is no table: the view says so and offers nothing.
    void noTableYet() {
        tabulor::TableDocument doc(platform::clYellow, platform::clBlack);
        PlaybackView view(&doc);
        waitShown(view);
        QVERIFY(!view.shownTable());
        QVERIFY(!view.bandLimitButton->isEnabled());
        QCOMPARE(view.dacSeries->count(), 0);
        QCOMPARE(view.harmonicSeries->count() + view.aliasSeries->count(), 0);
        QVERIFY(view.spurLabel->text().startsWith(QStringLiteral("No table")));
        // Clicked anyway (a shortcut, a stale state): no step.
        view.bandLimitButton->click();
        QCOMPARE(doc.undoStack()->count(), 0);
    }

    // A plain start stores nothing; what the user sets is there at the next start; what cannot
    // be a field's value is not taken.
    void setupRememberedOnceChanged() {
        tabulor::TableDocument doc(platform::clYellow, platform::clBlack);
        {
            PlaybackView view(&doc);
            waitShown(view);
        }
        QVERIFY(!QFile::exists(settingsFile()));
        {
            PlaybackView view(&doc);
            typeInto(view.frequencyField, QStringLiteral("2500"));
            typeInto(view.bitsField, QStringLiteral("28"));
        }
        {
            PlaybackView view(&doc);
            QCOMPARE(view.setup().freq, 2500.0);
            QCOMPARE(view.setup().bits, 28);
            QCOMPARE(view.setup().rate, tabulor::kDefaultSampleRate);
        }
        {
            QSettings stored(settingsFile(), QSettings::IniFormat);
            stored.setValue(QStringLiteral("playback/frequency"), QStringLiteral("nan"));
            stored.setValue(QStringLiteral("playback/sampleRate"), 1e300);
            stored.setValue(QStringLiteral("playback/accumulatorBits"), QStringLiteral("99"));
        }
        PlaybackView view(&doc);
        QCOMPARE(view.setup().freq, DdsSetup{}.freq);
        QCOMPARE(view.setup().rate, tabulor::kDefaultSampleRate);
        QCOMPARE(view.setup().bits, tabulor::kDefaultAccumulatorBits);
    }
};

QTEST_MAIN(TestPlaybackView)
#include "tst_playbackview.moc"
