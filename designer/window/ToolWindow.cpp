// SPDX-License-Identifier: GPL-3.0-or-later
#include "designer/window/ToolWindow.h"

#include "designer/wave/Formula.h"
#include "designer/document/TableDocument.h"
#include "designer/document/ToolSteps.h"
#include "designer/wave/WaveTools.h"
#include "platform/ErrorBox.h"
#include "platform/Settings.h"

#include <QAction>
#include <QButtonGroup>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tabulor {

namespace {

constexpr char kPlaceKey[] = "ToolWindow/geometry";
// Between the designer's frame and the tool window's, when it is placed beside it.
constexpr int kGap = 8;
// The amplitude sliders move in hundredths.
constexpr int kAmplitudeSteps = 100;

QString argumentText(double v) {
    return QString::number(v, 'g', 6);
}

} // namespace

ToolWindow::ToolWindow(TableDocument* document, QWidget* designer, const QList<QAction*>& shared,
                       std::function<void()> beforeChange)
    : QWidget(designer, Qt::Window), m_document(document), m_designer(designer),
      m_beforeChange(std::move(beforeChange)) {
    setObjectName(QStringLiteral("ToolWindow"));
    setWindowTitle(QStringLiteral("Wave tools"));
    // Closing the designer ends the program, this window open or not.
    setAttribute(Qt::WA_QuitOnClose, false);
    // Undo and redo act on the drawing from here too.
    addActions(shared);

    pages = new QTabWidget(this);
    pages->addTab(makeToolsPage(), QStringLiteral("Tools"));
    pages->addTab(makeHarmonicsPage(), QStringLiteral("Harmonics"));
    pages->addTab(makeFormulaPage(), QStringLiteral("Formula"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages);
}

ToolWindow::~ToolWindow() {
    // The designer closing takes the window with it, shown, without a hide.
    if (isVisible())
        savePlace();
}

int ToolWindow::addPage(QWidget* page, const QString& title) {
    return pages->addTab(page, title);
}

void ToolWindow::showPage(int page) {
    if (!m_placed) {
        m_placed = true;
        adjustSize();
        const std::unique_ptr<QSettings> settings = platform::openSettings();
        const QByteArray saved =
            settings ? settings->value(QLatin1String(kPlaceKey)).toByteArray() : QByteArray();
        if (saved.isEmpty() || !restoreGeometry(saved)) {
            // Beside the designer, on its right, kept on the designer's screen.
            const QRect beside = m_designer->frameGeometry();
            QPoint at(beside.right() + 1 + kGap, beside.top());
            if (const QScreen* screen = m_designer->screen()) {
                const QRect room = screen->availableGeometry();
                at.setX(qMax(room.left(), qMin(at.x(), room.right() + 1 - frameSize().width())));
                at.setY(qMax(room.top(), qMin(at.y(), room.bottom() + 1 - frameSize().height())));
            }
            move(at);
        }
    }
    pages->setCurrentIndex(page);
    show();
    raise();
    activateWindow();
}

void ToolWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        savePlace();
}

void ToolWindow::savePlace() {
    if (const std::unique_ptr<QSettings> settings = platform::openSettings())
        settings->setValue(QLatin1String(kPlaceKey), saveGeometry());
}

void ToolWindow::change(const std::function<void()>& body) {
    platform::guarded(this, [&] {
        if (m_beforeChange)
            m_beforeChange();
        body();
    });
}

QWidget* ToolWindow::makeToolsPage() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    const std::span<const WaveTool> tools = waveTools();
    for (int row = 0; row < int(tools.size()); ++row) {
        const WaveTool& tool = tools[size_t(row)];
        const QString name = QString::fromLatin1(tool.name);
        auto* button = new QPushButton(QString::fromLatin1(tool.caption), page);
        button->setObjectName(QStringLiteral("tool-") + name);
        button->setToolTip(QStringLiteral("--tool ") + name);
        grid->addWidget(button, row, 0);
        if (tool.argument == ToolArgument::Whole) {
            auto* field = new QSpinBox(page);
            field->setRange(int(tool.minArgument), int(tool.maxArgument));
            field->setValue(int(tool.defaultArgument));
            field->setObjectName(QStringLiteral("argument-") + name);
            grid->addWidget(field, row, 1);
        } else if (tool.argument == ToolArgument::Real) {
            auto* field = new QDoubleSpinBox(page);
            field->setDecimals(3);
            field->setSingleStep(0.1);
            field->setRange(tool.minArgument, tool.maxArgument);
            field->setValue(tool.defaultArgument);
            field->setObjectName(QStringLiteral("argument-") + name);
            grid->addWidget(field, row, 1);
        }
        connect(button, &QPushButton::clicked, this, [this, row] { applyTool(row); });
    }
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(int(tools.size()), 1);
    return page;
}

void ToolWindow::applyTool(int row) {
    const WaveTool& tool = waveTools()[size_t(row)];
    double argument = tool.defaultArgument;
    QString text = QString::fromLatin1(tool.caption);
    const QString field = QStringLiteral("argument-") + QString::fromLatin1(tool.name);
    if (const auto* whole = findChild<QSpinBox*>(field)) {
        argument = whole->value();
        text += u' ' + argumentText(argument);
    } else if (const auto* real = findChild<QDoubleSpinBox*>(field)) {
        argument = real->value();
        text += u' ' + argumentText(argument);
    }
    change([&] {
        const WaveTable table = tableForTools(*m_document);
        m_document->applyTable(tool.apply(table, argument), text);
    });
}

QWidget* ToolWindow::makeHarmonicsPage() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel(QStringLiteral("Amplitude"), page), 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Phase"), page), 0, 3, 1, 2);
    for (int i = 0; i < kHarmonicCount; ++i) {
        const int h = i + 1;
        const QString text = QStringLiteral("Harmonic %1").arg(h);
        HarmonicRow& r = harmonics[size_t(i)];
        grid->addWidget(new QLabel(QString::number(h), page), h, 0);

        r.amplitude = new QSlider(Qt::Horizontal, page);
        r.amplitude->setRange(-kAmplitudeSteps, kAmplitudeSteps);
        r.amplitude->setObjectName(QStringLiteral("amplitude-%1").arg(h));
        r.amplitudeField = new QDoubleSpinBox(page);
        r.amplitudeField->setRange(-1, 1);
        r.amplitudeField->setDecimals(2);
        r.amplitudeField->setSingleStep(1.0 / kAmplitudeSteps);
        // A typed number is one change, when it is complete.
        r.amplitudeField->setKeyboardTracking(false);
        r.phase = new QSlider(Qt::Horizontal, page);
        r.phase->setRange(-180, 180);
        r.phase->setObjectName(QStringLiteral("phase-%1").arg(h));
        r.phaseField = new QSpinBox(page);
        r.phaseField->setRange(-180, 180);
        r.phaseField->setSuffix(QStringLiteral("°"));
        r.phaseField->setKeyboardTracking(false);
        // The fundamental alone: a sine, until the user mixes in more.
        if (h == 1) {
            r.amplitude->setValue(kAmplitudeSteps);
            r.amplitudeField->setValue(1);
        }
        grid->addWidget(r.amplitude, h, 1);
        grid->addWidget(r.amplitudeField, h, 2);
        grid->addWidget(r.phase, h, 3);
        grid->addWidget(r.phaseField, h, 4);

        for (QSlider* slider : {r.amplitude, r.phase}) {
            connect(slider, &QSlider::valueChanged, this, [this, slider, &r, text](int v) {
                if (slider == r.amplitude) {
                    const QSignalBlocker quiet(r.amplitudeField);
                    r.amplitudeField->setValue(double(v) / kAmplitudeSteps);
                } else {
                    const QSignalBlocker quiet(r.phaseField);
                    r.phaseField->setValue(v);
                }
                harmonicChanged(slider->isSliderDown(), text);
            });
            connect(slider, &QSlider::sliderReleased, this,
                    [this, text] { harmonicGestureEnded(text); });
        }
        connect(r.amplitudeField, &QDoubleSpinBox::valueChanged, this, [this, &r, text](double v) {
            const QSignalBlocker quiet(r.amplitude);
            r.amplitude->setValue(qRound(v * kAmplitudeSteps));
            harmonicChanged(false, text);
        });
        connect(r.phaseField, &QSpinBox::valueChanged, this, [this, &r, text](int v) {
            const QSignalBlocker quiet(r.phase);
            r.phase->setValue(v);
            harmonicChanged(false, text);
        });
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(kHarmonicCount + 1, 1);
    return page;
}

HarmonicMix ToolWindow::mix() const {
    HarmonicMix m{};
    for (size_t i = 0; i < m.size(); ++i)
        m[i] = {harmonics[i].amplitudeField->value(), double(harmonics[i].phaseField->value())};
    return m;
}

void ToolWindow::harmonicChanged(bool sliderHeld, const QString& text) {
    change([&] {
        const WaveTable table = harmonicTable(mix());
        // While a slider is held the raster follows it; its release makes the one step.
        if (sliderHeld)
            m_document->showTable(table);
        else
            m_document->applyTable(table, text);
    });
}

void ToolWindow::harmonicGestureEnded(const QString& text) {
    change([&] { m_document->endStep(text); });
}

QWidget* ToolWindow::makeFormulaPage() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->addWidget(new QLabel(QStringLiteral("y = f(x), x from 0 to 1 over the period:"), page));
    formula = new QLineEdit(QStringLiteral("sin(2*pi*x)"), page);
    formula->setObjectName(QStringLiteral("formula"));
    column->addWidget(formula);
    normalise = new QRadioButton(QStringLiteral("Normalise to 0–255"), page);
    clamp = new QRadioButton(QStringLiteral("Clamp to 0–255"), page);
    normalise->setChecked(true);
    auto* scale = new QButtonGroup(page);
    scale->addButton(normalise);
    scale->addButton(clamp);
    auto* row = new QHBoxLayout;
    row->addWidget(normalise);
    row->addWidget(clamp);
    row->addStretch(1);
    auto* apply = new QPushButton(QStringLiteral("Apply"), page);
    applyFormula = apply;
    row->addWidget(apply);
    column->addLayout(row);
    formulaError = new QLabel(page);
    formulaError->setObjectName(QStringLiteral("formulaError"));
    formulaError->setTextFormat(Qt::PlainText);
    formulaError->setWordWrap(true);
    QPalette red = formulaError->palette();
    red.setColor(QPalette::WindowText, Qt::darkRed);
    formulaError->setPalette(red);
    column->addWidget(formulaError);
    column->addWidget(new QLabel(QStringLiteral("+ - * / ^, ( ), x, pi, sin cos tan abs sqrt exp "
                                                "log floor ceil, min max (two), clamp(v, lo, hi)"),
                                 page));
    column->addStretch(1);
    connect(apply, &QPushButton::clicked, this, &ToolWindow::runFormula);
    connect(formula, &QLineEdit::returnPressed, this, &ToolWindow::runFormula);
    return page;
}

void ToolWindow::runFormula() {
    const FormulaTable made = formulaTable(
        formula->text(), clamp->isChecked() ? FormulaScale::Clamped : FormulaScale::Normalised);
    // A fault is shown here and changes nothing; the text stays to be mended.
    formulaError->setText(made.error);
    if (!made.error.isEmpty())
        return;
    change([&] { m_document->applyTable(made.table, QStringLiteral("Formula")); });
}

} // namespace tabulor
