// SPDX-License-Identifier: GPL-3.0-or-later
#include "designer/window/ToolCommands.h"

#include "designer/document/TableCommands.h"
#include "designer/document/TableDocument.h"
#include "designer/document/ToolSteps.h"
#include "designer/window/Controls.h"
#include "designer/window/PlaybackView.h"
#include "designer/window/ToolWindow.h"
#include "designer/window/uMain.h"
#include "platform/ErrorBox.h"

#include <QAction>
#include <QChartView>
#include <QMenu>

namespace tabulor {

namespace {

QAction* opener(ToolCommands* commands, TForm1* form, const QString& text, QKeyCombination key,
                int page) {
    auto* action = new QAction(text, commands);
    action->setShortcut(key);
    QObject::connect(action, &QAction::triggered, commands, [commands, form, page] {
        platform::guarded(form, [commands, page] { commands->open(page); });
    });
    return action;
}

} // namespace

ToolCommands::ToolCommands(TForm1* form) : QObject(form), m_form(form) {
    m_tools = opener(this, form, QStringLiteral("Wave tools…"), Qt::CTRL | Qt::Key_T,
                     ToolWindow::ToolsPage);
    m_harmonics = opener(this, form, QStringLiteral("Harmonics…"), Qt::CTRL | Qt::Key_H,
                         ToolWindow::HarmonicsPage);
    m_formula = opener(this, form, QStringLiteral("Formula…"), Qt::CTRL | Qt::Key_E,
                       ToolWindow::FormulaPage);
    m_playback = opener(this, form, QStringLiteral("What the generator plays…"),
                        Qt::CTRL | Qt::Key_G, ToolWindow::PlaybackPage);
    const QList<QAction*> openers{m_tools, m_harmonics, m_formula, m_playback};
    form->addActions(openers);
    // Popped up as the output box's menu is, without a loop of its own.
    form->Chart1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(form->Chart1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        auto* menu = new QMenu(m_form->Chart1);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addActions({m_tools, m_harmonics, m_formula, m_playback});
        menu->popup(m_form->Chart1->viewport()->mapToGlobal(pos));
    });

    m_applyText = new QAction(QStringLiteral("Apply text"), this);
    // Return and the keypad's Enter; only while the box has the focus, where it edits the text.
    m_applyText->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    m_applyText->setShortcutContext(Qt::WidgetShortcut);
    connect(m_applyText, &QAction::triggered, this,
            [this] { platform::guarded(m_form, [this] { applyText(); }); });
    form->Memo1->addAction(m_applyText);
}

void ToolCommands::addToMemoMenu(QMenu* menu) const {
    menu->addSeparator();
    menu->addAction(m_applyText);
    menu->addActions({m_tools, m_harmonics, m_formula, m_playback});
}

ToolWindow* ToolCommands::open(int page) {
    if (!m_window) {
        TForm1* form = m_form;
        // The designer's keys work from the tool window as well: it is where the user works.
        const QList<QAction*> shared{form->Files->saveAction(),
                                     form->Files->saveAsAction(),
                                     form->Files->openAction(),
                                     m_tools,
                                     m_harmonics,
                                     m_formula,
                                     m_playback};
        m_window = new ToolWindow(form->Document, form, {form->undoAction, form->redoAction},
                                  shared, [form] { form->takeFocusFromMemo(); });
        m_window->addPage(new PlaybackView(form->Document, m_window),
                          QStringLiteral("Generator plays"));
    }
    m_window->showPage(page);
    return m_window;
}

void ToolCommands::applyText() {
    const TypedTable typed = readTypedTable(m_form->Memo1->toPlainText());
    if (!typed.table) {
        platform::showError(m_form, typed.error);
        return;
    }
    m_form->takeFocusFromMemo();
    m_form->Document->applyTable(*typed.table, QStringLiteral("Apply text"));
}

} // namespace tabulor
