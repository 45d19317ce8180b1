// SPDX-License-Identifier: GPL-3.0-or-later
#include "designer/window/ToolWindow.h"

#include "designer/document/TableDocument.h"
#include "designer/document/ToolSteps.h"
#include "designer/wave/Formula.h"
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
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMoveEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QUndoStack>
#include <QVBoxLayout>
#include <utility>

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

// Set on a field while it holds text the user typed and has not yet confirmed: its own undo and
// redo then take that text back; otherwise they are the drawing's.
constexpr char kTyping[] = "tabulorTyping";

// The harmonic controls' side of a step: the drawing's side is the step made beside it.
class MixStep : public QUndoCommand {
public:
    MixStep(ToolWindow* window, const HarmonicMix& before, const HarmonicMix& after)
        : m_window(window), m_before(before), m_after(after) {}
    void undo() override {
        if (m_window)
            m_window->showMix(m_before);
    }
    void redo() override {
        if (m_window)
            m_window->showMix(m_after);
    }

private:
    QPointer<ToolWindow> m_window;
    HarmonicMix m_before;
    HarmonicMix m_after;
};

bool fits(const QRect& frame, const QRect& room) {
    return room.contains(frame);
}

} // namespace

QPoint placeBeside(const QRect& designer, const QSize& frame, const QRect& room,
                   const QRect& keepClear) {
    const QPoint candidates[] = {
        {designer.right() + 1 + kGap, designer.top()},
        {designer.left() - kGap - frame.width(), designer.top()},
        {designer.left(), designer.bottom() + 1 + kGap},
        {designer.left(), designer.top() - kGap - frame.height()},
    };
    for (const QPoint& at : candidates)
        if (fits(QRect(at, frame), room))
            return at;
    // No room anywhere: each side pushed onto the screen, the one that hides least of
    // `keepClear`, then of the designer; the right side on a tie.
    const auto hidden = [&](const QRect& area, const QPoint& at) {
        const QRect over = area.intersected(QRect(at, frame));
        return qint64(over.width()) * over.height();
    };
    QPoint best = clampedInto(QRect(candidates[0], frame), room);
    for (const QPoint& candidate : candidates) {
        const QPoint at = clampedInto(QRect(candidate, frame), room);
        const auto cost = std::pair(hidden(keepClear, at), hidden(designer, at));
        if (cost < std::pair(hidden(keepClear, best), hidden(designer, best)))
            best = at;
    }
    return best;
}

QPoint clampedInto(const QRect& frame, const QRect& room) {
    // The left and top edges win when the frame is larger than the room: the title bar stays
    // within reach.
    const int x = qMax(room.left(), qMin(frame.left(), room.right() + 1 - frame.width()));
    const int y = qMax(room.top(), qMin(frame.top(), room.bottom() + 1 - frame.height()));
    return {x, y};
}

ToolWindow::ToolWindow(TableDocument* document, QWidget* designer, const QList<QAction*>& steps,
                       const QList<QAction*>& shared, std::function<void()> beforeChange)
    : QWidget(designer, Qt::Window), m_document(document), m_designer(designer),
      m_beforeChange(std::move(beforeChange)), m_steps(steps) {
    setObjectName(QStringLiteral("ToolWindow"));
    setWindowTitle(QStringLiteral("Wave tools"));
    // Closing the designer ends the program, this window open or not.
    setAttribute(Qt::WA_QuitOnClose, false);
    // Undo and redo act on the drawing from here too, and the designer's keys work here.
    addActions(steps);
    addActions(shared);

    pages = new QTabWidget(this);
    pages->addTab(makeToolsPage(), QStringLiteral("Tools"));
    pages->addTab(makeHarmonicsPage(), QStringLiteral("Harmonics"));
    pages->addTab(makeFormulaPage(), QStringLiteral("Formula"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    // Never smaller than the pages need: below that their widgets would overlap.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    m_stepMix = mix();
}

ToolWindow::~ToolWindow() {
    // The designer closing takes the window with it, shown, without a hide.
    if (isVisible())
        savePlace();
}

int ToolWindow::addPage(QWidget* page, const QString& title) {
    const int index = pages->addTab(page, title);
    watchFields();
    return index;
}

void ToolWindow::showPage(int page) {
    if (!m_placed) {
        m_placed = true;
        adjustSize();
        const std::unique_ptr<QSettings> settings = platform::openSettings();
        const QByteArray saved =
            settings ? settings->value(QLatin1String(kPlaceKey)).toByteArray() : QByteArray();
        // Beside the designer, on the designer's screen. Before the first show the frame is not
        // known yet; keepOnScreen() places it again once it is.
        if (saved.isEmpty() || !restoreGeometry(saved)) {
            m_beside = true;
            placeBesideDesigner();
        }
        watchFields();
    }
    pages->setCurrentIndex(page);
    show();
    keepOnScreen();
    // The window system may report the frame only after the show has been handled.
    QTimer::singleShot(0, this, &ToolWindow::keepOnScreen);
    raise();
    activateWindow();
}

void ToolWindow::keepClearOf(QWidget* widget) {
    m_keepClear = widget;
}

QRect ToolWindow::keepClearRect() const {
    if (!m_keepClear)
        return {};
    return {m_keepClear->mapToGlobal(QPoint()), m_keepClear->size()};
}

void ToolWindow::placeBesideDesigner() {
    const QScreen* screen = m_designer->screen();
    m_besideAt = screen ? placeBeside(m_designer->frameGeometry(), frameSize(),
                                      screen->availableGeometry(), keepClearRect())
                        : m_designer->frameGeometry().topRight();
    move(m_besideAt);
}

void ToolWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // Moved by the user (or the window manager): the place is theirs from now on.
    if (m_beside && isVisible() && pos() != m_besideAt)
        m_beside = false;
}

void ToolWindow::keepOnScreen() {
    const QScreen* at = screen();
    if (!at || !isVisible())
        return;
    if (m_beside) {
        placeBesideDesigner();
        return;
    }
    const QRect frame = frameGeometry();
    const QPoint to = clampedInto(frame, at->availableGeometry());
    if (to != frame.topLeft())
        move(pos() + (to - frame.topLeft()));
}

void ToolWindow::watchFields() {
    QList<QWidget*> fields;
    for (QAbstractSpinBox* box : findChildren<QAbstractSpinBox*>())
        fields << box;
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        fields << edit;
    for (QWidget* field : fields) {
        if (field->property(kTyping).isValid())
            continue;
        field->setProperty(kTyping, false);
        field->installEventFilter(this);
        auto* box = qobject_cast<QAbstractSpinBox*>(field);
        // A spin box's own text field reports the typing for it.
        auto* edit = box ? box->findChild<QLineEdit*>() : static_cast<QLineEdit*>(field);
        if (box) {
            edit->setProperty(kTyping, false);
            edit->installEventFilter(this);
            connect(box, &QAbstractSpinBox::editingFinished, this,
                    [field] { field->setProperty(kTyping, false); });
        } else if (field != formula) {
            connect(edit, &QLineEdit::editingFinished, this,
                    [field] { field->setProperty(kTyping, false); });
        }
        connect(edit, &QLineEdit::textEdited, this, [field] { field->setProperty(kTyping, true); });
    }
}

bool ToolWindow::eventFilter(QObject* watched, QEvent* event) {
    const bool overriding = event->type() == QEvent::ShortcutOverride;
    if (!overriding && event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    // A spin box's text field stands for the spin box.
    QObject* field = watched;
    if (auto* box = qobject_cast<QAbstractSpinBox*>(watched->parent()))
        field = box;
    const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
    for (const QAction* action : actions()) {
        if (!action->shortcuts().contains(pressed))
            continue;
        if (m_steps.contains(action)) {
            if (field->property(kTyping).toBool())
                return false;
            // The field's own undo would take back a value already applied: the drawing's undo
            // has it, and with nothing to undo the key does nothing.
            event->ignore();
            return true;
        }
        if (overriding) {
            // Not the field's: the window's shortcut gets the key.
            event->ignore();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool ToolWindow::event(QEvent* event) {
    const bool done = QWidget::event(event);
    // The layout has just set the minimum from its own count.
    if (event->type() == QEvent::LayoutRequest)
        fitWrappedText();
    return done;
}

void ToolWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitWrappedText();
    // Grown (a wrapped text took another line): still beside the designer, not over it.
    if (m_beside && isVisible())
        placeBesideDesigner();
}

void ToolWindow::fitWrappedText() {
    // A page's word-wrapped texts need more lines the narrower it is, which the minimum its
    // layout reports does not count: below the height they need at this width, its controls
    // would lie over each other.
    const int width = pages->currentWidget() ? pages->currentWidget()->width() : 0;
    int least = 0, needed = 0;
    for (int i = 0; i < pages->count(); ++i) {
        const QWidget* page = pages->widget(i);
        const int minimum = page->minimumSizeHint().height();
        least = qMax(least, minimum);
        const QLayout* l = page->layout();
        needed =
            qMax(needed, l && l->hasHeightForWidth() ? qMax(minimum, l->totalHeightForWidth(width))
                                                     : minimum);
    }
    const QSize wanted = layout()->totalMinimumSize() + QSize(0, needed - least);
    if (minimumSize() != wanted)
        setMinimumSize(wanted);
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
    auto* take = new QPushButton(QStringLiteral("From drawing"), page);
    take->setObjectName(QStringLiteral("fromDrawing"));
    take->setToolTip(QStringLiteral("The drawing's first %1 harmonics").arg(kHarmonicCount));
    fromDrawing = take;
    connect(take, &QPushButton::clicked, this, &ToolWindow::takeFromDrawing);
    grid->addWidget(take, kHarmonicCount + 1, 0, 1, 5, Qt::AlignLeft);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(kHarmonicCount + 2, 1);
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
        m_document->showTable(harmonicTable(mix()));
        // While a slider is held the raster follows it; its release makes the one step.
        if (!sliderHeld)
            commitMix(text);
    });
}

void ToolWindow::harmonicGestureEnded(const QString& text) {
    change([&] { commitMix(text); });
}

void ToolWindow::commitMix(const QString& text) {
    const HarmonicMix now = mix();
    const HarmonicMix before = std::exchange(m_stepMix, now);
    // A move too small to change a value of the table is no step.
    if (m_document->drawing() == m_document->lastStep())
        return;
    QUndoStack* history = m_document->undoStack();
    history->beginMacro(text);
    history->push(new MixStep(this, before, now));
    m_document->endStep(text);
    history->endMacro();
}

void ToolWindow::showMix(const HarmonicMix& shown) {
    for (size_t i = 0; i < harmonics.size(); ++i) {
        const HarmonicRow& r = harmonics[i];
        const QSignalBlocker quiet1(r.amplitude), quiet2(r.amplitudeField), quiet3(r.phase),
            quiet4(r.phaseField);
        r.amplitudeField->setValue(shown[i].amplitude);
        r.amplitude->setValue(qRound(r.amplitudeField->value() * kAmplitudeSteps));
        // -180° and 180° are one phase: whole degrees in (-180, 180], as the fields take them.
        const int degrees = qRound(shown[i].phaseDegrees);
        r.phaseField->setValue(degrees == -180 ? 180 : degrees);
        r.phase->setValue(r.phaseField->value());
        r.amplitudeField->setProperty(kTyping, false);
        r.phaseField->setProperty(kTyping, false);
    }
    m_stepMix = mix();
}

void ToolWindow::takeFromDrawing() {
    change([&] {
        HarmonicMix taken = harmonicsOfTable(tableForTools(*m_document));
        // A harmonic too weak for the amplitude's steps shows no phase either.
        for (Harmonic& h : taken)
            if (qRound(h.amplitude * kAmplitudeSteps) == 0)
                h = {};
        const HarmonicMix before = m_stepMix;
        showMix(taken);
        m_stepMix = before;
        m_document->showTable(harmonicTable(mix()));
        commitMix(QStringLiteral("From drawing"));
    });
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
    // Applied: the undo key is the drawing's again.
    formula->setProperty(kTyping, false);
}

} // namespace tabulor
