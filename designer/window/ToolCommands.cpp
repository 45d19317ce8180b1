// SPDX-License-Identifier: GPL-3.0-or-later
#include "designer/window/ToolCommands.h"

#include "designer/window/Controls.h"
#include "designer/window/PlaybackView.h"
#include "designer/document/TableDocument.h"
#include "designer/document/ToolSteps.h"
#include "designer/window/ToolWindow.h"
#include "platform/ErrorBox.h"

#include <QAction>
#include <QChartView>
#include <QMenu>
#include <QPlainTextEdit>

namespace tabulor {

namespace {

// Builds one action that leads to a page of the tool window. The chart's menu, the text box's menu
// and the shortcut all trigger this same action, so each way in ends in open() with the same page
// number, run inside guarded().
QAction* opener(ToolCommands* commands, QWidget* form, const QString& text, QKeyCombination key,
                int page) {
    auto* action = new QAction(text, commands);
    action->setShortcut(key);
    // With commands as the context object, Qt drops the connection when commands is destroyed, so
    // the captured pointer is not used after that.
    QObject::connect(action, &QAction::triggered, commands, [commands, form, page] {
        platform::guarded(form, [commands, page] { commands->open(page); });
    });
    return action;
}

} // namespace

ToolCommands::ToolCommands(TableDocument* document, QWidget* form, QChartView* chart,
                           QPlainTextEdit* memo, const QList<QAction*>& history,
                           std::function<void()> beforeChange)
    : QObject(form), m_document(document), m_designer(form), m_memo(memo), m_history(history),
      m_beforeChange(std::move(beforeChange)) {
    m_tools = opener(this, form, QStringLiteral("Wave tools…"), Qt::CTRL | Qt::Key_T,
                     ToolWindow::ToolsPage);
    m_harmonics = opener(this, form, QStringLiteral("Harmonics…"), Qt::CTRL | Qt::Key_H,
                         ToolWindow::HarmonicsPage);
    m_formula = opener(this, form, QStringLiteral("Formula…"), Qt::CTRL | Qt::Key_E,
                       ToolWindow::FormulaPage);
    m_playback = opener(this, form, QStringLiteral("What the generator plays…"),
                        Qt::CTRL | Qt::Key_G, ToolWindow::PlaybackPage);
    const QList<QAction*> openers{m_tools, m_harmonics, m_formula, m_playback};
    // A shortcut works only once its action belongs to a widget. Being on the form also puts these
    // four into the form's actions(), from which open() takes the keys it shares with the tool
    // window.
    form->addActions(openers);
    // Popped up as the output box's menu is, without a loop of its own.
    chart->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(chart, &QWidget::customContextMenuRequested, this, [this, chart](const QPoint& pos) {
        auto* menu = new QMenu(chart);
        // popup() returns at once, so the menu has to outlive this handler and deletes itself when
        // it closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addActions({m_tools, m_harmonics, m_formula, m_playback});
        // A scroll area such as the chart view reports the position in its viewport's coordinates,
        // so it is mapped from there and not from the chart.
        menu->popup(chart->viewport()->mapToGlobal(pos));
    });

    m_applyText = new QAction(QStringLiteral("Apply text"), this);
    // Return and the keypad's Enter; only while the box has the focus, where it edits the text.
    m_applyText->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    // This context depends on the addAction() call on the memo below: without it no widget would
    // carry the shortcut.
    m_applyText->setShortcutContext(Qt::WidgetShortcut);
    connect(m_applyText, &QAction::triggered, this,
            [this] { platform::guarded(m_designer, [this] { applyText(); }); });
    memo->addAction(m_applyText);
}

// The menu only refers to these actions and does not own them, so deleting it leaves them usable.
void ToolCommands::addToMemoMenu(QMenu* menu) const {
    menu->addSeparator();
    menu->addAction(m_applyText);
    menu->addActions({m_tools, m_harmonics, m_formula, m_playback});
}

ToolWindow* ToolCommands::open(int page) {
    if (!m_window) {
        // The designer's keys (its file commands, the pages' keys) work from the tool window
        // as well: it is where the user works.
        QList<QAction*> shared = m_designer->actions();
        // The history actions reach the window as an argument of their own. Only the copied list
        // is filtered; the form keeps its actions.
        shared.removeIf([this](QAction* a) { return m_history.contains(a); });
        m_window = new ToolWindow(m_document, m_designer, m_history, shared, m_beforeChange);
        m_window->keepClearOf(m_memo);
        m_window->addPage(new PlaybackView(m_document, m_window),
                          QStringLiteral("Generator plays"));
    }
    m_window->showPage(page);
    return m_window;
}

// Text that yields no table ends in the error box, before the callback runs or the document is
// touched. The text is read before m_beforeChange(), so whatever the callback does, the table
// applied is the one typed.
void ToolCommands::applyText() {
    const TypedTable typed = readTypedTable(m_memo->toPlainText());
    if (!typed.table) {
        platform::showError(m_designer, typed.error);
        return;
    }
    m_beforeChange();
    m_document->applyTable(*typed.table, QStringLiteral("Apply text"));
}

} // namespace tabulor
