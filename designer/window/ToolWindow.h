// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "designer/wave/Harmonics.h"

#include <QList>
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

// The designer's tool window: the wave tools, the harmonic mix and formulas, each a page, beside
// the designer and never in its layout. Everything it makes goes to the document as one undo
// step painted like a preset. A separate top-level window that is not modal; it keeps its place
// in the settings once it has been shown.
class ToolWindow : public QWidget {
    Q_OBJECT
public:
    enum Page { ToolsPage, HarmonicsPage, FormulaPage, PlaybackPage };

    // `designer` is the window it stands beside and belongs to; `shared` are the designer's
    // actions that work here too (undo, redo). `beforeChange` runs before each change the window
    // makes to the document.
    ToolWindow(TableDocument* document, QWidget* designer, const QList<QAction*>& shared,
               std::function<void()> beforeChange);
    ~ToolWindow() override;

    // Shows the window (at its remembered place the first time), on `page`, and activates it.
    void showPage(int page);

    // One harmonic's controls, harmonic h at index h - 1.
    struct HarmonicRow {
        QSlider* amplitude;
        QDoubleSpinBox* amplitudeField;
        QSlider* phase;
        QSpinBox* phaseField;
    };

    QTabWidget* pages;
    std::array<HarmonicRow, kHarmonicCount> harmonics{};
    QLineEdit* formula;
    QRadioButton* normalise;
    QRadioButton* clamp;
    QAbstractButton* applyFormula;
    QLabel* formulaError;

public slots:
    // A page made elsewhere (the view of what the generator plays); returns its index.
    int addPage(QWidget* page, const QString& title);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* makeToolsPage();
    QWidget* makeHarmonicsPage();
    QWidget* makeFormulaPage();
    void applyTool(int row);
    // The mix as the controls set it.
    HarmonicMix mix() const;
    // A harmonic's control moved: with a slider held down the table follows without a step,
    // else it is one step.
    void harmonicChanged(bool sliderHeld, const QString& text);
    void harmonicGestureEnded(const QString& text);
    void runFormula();
    // Everything the window does to the document enters here.
    void change(const std::function<void()>& body);
    void savePlace();

    TableDocument* m_document;
    QWidget* m_designer;
    std::function<void()> m_beforeChange;
    bool m_placed = false;
};

} // namespace tabulor
