// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "designer/wave/Harmonics.h"

#include <QList>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <array>
#include <functional>

QT_BEGIN_NAMESPACE
class QAbstractButton;
class QAction;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTabWidget;
QT_END_NAMESPACE

namespace tabulor {

class TableDocument;

// Where a window of frame size `frame` goes beside the designer's frame `designer` on a screen
// whose free area is `room`: on its right, else on its left, else below, else above, the first
// that lies wholly in `room`; when none does, the one of these pushed back into `room` that hides
// least of `keepClear` (the designer's output box), then of the designer.
QPoint placeBeside(const QRect& designer, const QSize& frame, const QRect& room,
                   const QRect& keepClear = {});
// The smallest move that brings `frame` into `room`; one larger than `room` keeps its top left
// corner in it.
QPoint clampedInto(const QRect& frame, const QRect& room);

// The designer's tool window: the wave tools, the harmonic mix and formulas, each a page, beside
// the designer and never in its layout. Everything it makes goes to the document as one undo
// step painted like a preset. A separate top-level window that is not modal; it keeps its place
// in the settings once it has been shown.
class ToolWindow : public QWidget {
    Q_OBJECT
public:
    enum Page { ToolsPage, HarmonicsPage, FormulaPage, PlaybackPage };

    // `designer` is the window it stands beside and belongs to. `steps` (undo, redo) and
    // `shared` (the file keys, the keys of the pages) are the designer's actions that work here
    // too: the window's fields never keep these keys for themselves, except the steps' while the
    // user types. `beforeChange` runs before each change the window makes to the document.
    ToolWindow(TableDocument* document, QWidget* designer, const QList<QAction*>& steps,
               const QList<QAction*>& shared, std::function<void()> beforeChange);
    ~ToolWindow() override;

    // The part of the designer the window is not placed over while there is another place.
    void keepClearOf(QWidget* widget);

    // Shows the window (at its remembered place the first time), on `page`, and activates it.
    void showPage(int page);

    // Sets the harmonic controls to `mix` (to their resolution) without changing the drawing.
    void showMix(const HarmonicMix& mix);
    // The mix as the controls set it.
    HarmonicMix mix() const;

    // One harmonic's controls, harmonic h at index h - 1.
    struct HarmonicRow {
        QSlider* amplitude;
        QDoubleSpinBox* amplitudeField;
        QSlider* phase;
        QSpinBox* phaseField;
    };

    QTabWidget* pages;
    std::array<HarmonicRow, kHarmonicCount> harmonics{};
    // Takes the drawing's harmonics into the controls and makes the drawing their mix.
    QAbstractButton* fromDrawing;
    QLineEdit* formula;
    QRadioButton* normalise;
    QRadioButton* clamp;
    QAbstractButton* applyFormula;
    QLabel* formulaError;

public slots:
    // A page made elsewhere (the view of what the generator plays); returns its index.
    int addPage(QWidget* page, const QString& title);

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeToolsPage();
    QWidget* makeHarmonicsPage();
    QWidget* makeFormulaPage();
    void applyTool(int row);
    // A harmonic's control moved: with a slider held down the table follows without a step,
    // else it is one step.
    void harmonicChanged(bool sliderHeld, const QString& text);
    void harmonicGestureEnded(const QString& text);
    void takeFromDrawing();
    // The table on the raster now (shown, not yet a step) as one step with the mix that made it,
    // so that undo and redo bring the controls back with the drawing.
    void commitMix(const QString& text);
    // The window's keys get past its fields; a field's typing is tracked for undo and redo.
    void watchFields();
    // The minimum size, with the height the pages' wrapped texts need at the present width.
    void fitWrappedText();
    // After show, when the frame is known: the whole frame on the screen's free area, beside
    // the designer while the window stands where it was placed there.
    void keepOnScreen();
    void placeBesideDesigner();
    QRect keepClearRect() const;
    void runFormula();
    // Everything the window does to the document enters here.
    void change(const std::function<void()>& body);
    void savePlace();

    TableDocument* m_document;
    QWidget* m_designer;
    std::function<void()> m_beforeChange;
    QList<QAction*> m_steps;
    bool m_placed = false;
    QPointer<QWidget> m_keepClear;
    // Placed beside the designer at m_besideAt and not moved since.
    bool m_beside = false;
    QPoint m_besideAt;
    // What the controls showed when the last step of the drawing was made or restored.
    HarmonicMix m_stepMix{};
};

} // namespace tabulor
