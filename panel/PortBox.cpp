// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/PortBox.h"

#include "platform/Background.h"
#include "platform/ErrorBox.h"
#include "platform/PortName.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <algorithm>

namespace kestrune {

// Keeps an editable combo box in step with the serial ports of a source. Readings arrive two ways:
// refresh() waits for one and lets its error through, while follow() has one made in the
// background and followed() takes it when the watcher finishes. Both ways end in setPorts(), which
// rebuilds the items and remembers the ports in m_ports; the next background reading is compared
// with that list to find a port that is new.
QString portToolTip(const platform::PortInfo& port) {
    QStringList lines;
    if (!port.description.isEmpty())
        lines << port.description;
    if (!port.manufacturer.isEmpty())
        lines << QStringLiteral("Производитель: %1").arg(port.manufacturer);
    // Four hex digits with leading zeros: an id of 0x403 is shown as 0403.
    const auto hex = [](quint16 id) {
        return QStringLiteral("%1").arg(id, 4, 16, QLatin1Char('0'));
    };
    // One id may be known without the other; the unknown one is shown as a question mark.
    if (port.vendorId || port.productId)
        lines << QStringLiteral("USB VID:PID %1:%2")
                     .arg(port.vendorId ? hex(*port.vendorId) : QStringLiteral("?"),
                          port.productId ? hex(*port.productId) : QStringLiteral("?"));
    if (!port.serialNumber.isEmpty())
        lines << QStringLiteral("Серийный номер: %1").arg(port.serialNumber);
    if (!port.stableName.isEmpty())
        lines << port.stableName;
    if (lines.isEmpty())
        lines << platform::TBComPort::systemLocation(port.name);
    return lines.join(QLatin1Char('\n'));
}

QFuture<QList<platform::PortInfo>> readPortsLater(const platform::PortSource& source) {
    // The worker's function holds its own copy of the source, so the caller's reference need not
    // last until it runs.
    return platform::runInBackground([source] { return platform::listSerialPortInfo(source); });
}

PortBox::PortBox(platform::PortSource source, QWidget* parent)
    : QComboBox(parent), m_source(std::move(source)) {
    setEditable(true);
    // Enter in the edit must not add the typed text as an item: the items mirror m_ports.
    setInsertPolicy(QComboBox::NoInsert);
    connect(&m_listing, &QFutureWatcherBase::finished, this, &PortBox::followed);
}

PortBox::~PortBox() {
    m_listing.waitForFinished();
}

void PortBox::setPorts(const QList<platform::PortInfo>& ports) {
    // Rebuilding the items moves the text, cursor and selection of the edit: they are put back
    // as they were, with no signal on the way, so someone typing does not notice.
    QLineEdit* edit = lineEdit();
    const QString text = edit->text();
    const int cursor = edit->cursorPosition();
    const int selStart = edit->selectionStart();
    const int selLength = static_cast<int>(edit->selectedText().size());
    const bool modified = edit->isModified();
    {
        const QSignalBlocker boxQuiet(this);
        const QSignalBlocker editQuiet(edit);
        clear();
        for (const platform::PortInfo& p : ports) {
            addItem(p.name);
            setItemData(count() - 1, portToolTip(p), Qt::ToolTipRole);
        }
        // A text that is no listed name gives index -1, which empties the edit; the next lines put
        // the text back.
        setCurrentIndex(findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
        if (edit->text() != text)
            edit->setText(text);
        // The cursor stands at one end of the selection. When that is the left end, the selection
        // is made backwards from the right: start 3, length 2 and cursor 3 give setSelection(5,
        // -2), which leaves the cursor at 3.
        if (selLength > 0)
            edit->setSelection(selStart == cursor ? selStart + selLength : selStart,
                               selStart == cursor ? -selLength : selLength);
        else
            edit->setCursorPosition(cursor);
        // Setting the text clears this flag, and followed() relies on it to leave typed text
        // alone.
        edit->setModified(modified);
    }
    m_ports = ports;
}

void PortBox::refresh() {
    setPorts(platform::listSerialPortInfo(m_source));
}

void PortBox::refresh(QFuture<QList<platform::PortInfo>> listing) {
    setPorts(listing.result()); // rethrows the worker's EComPort here
}

bool PortBox::namesExistingPort() const {
    const QString text = currentText();
    for (const platform::PortInfo& p : m_ports)
        if (text == p.name || (!p.stableName.isEmpty() && text == p.stableName))
            return true;
    return !text.isEmpty() && platform::portMayExist(platform::TBComPort::systemLocation(text));
}

void PortBox::follow() {
    if (m_listing.isRunning() || view()->isVisible())
        return; // the last reading is not done yet, or the drop-down is open
    m_listing.setFuture(readPortsLater(m_source));
}

void PortBox::followed() {
    // Whoever waits for the watch hears of each reading, whatever came of it.
    const auto told = qScopeGuard([this] { emit listRead(); });
    QList<platform::PortInfo> now;
    try {
        now = m_listing.future().result();
    } catch (const platform::EComPort&) {
        return;
    }
    // The drop-down may have opened since follow() looked. m_ports then stays as it was, so a
    // later reading is still compared with what the box shows.
    if (now == m_ports || view()->isVisible())
        return;
    QString appeared;
    for (const platform::PortInfo& p : now) {
        // Known by name alone: a port whose other details changed updates the list but does not
        // count as one that appeared.
        const bool known =
            std::any_of(m_ports.cbegin(), m_ports.cend(),
                        [&](const platform::PortInfo& q) { return q.name == p.name; });
        if (!known) {
            appeared = p.name;
            break;
        }
    }
    setPorts(now);
    // Judged against the new list: a port that has just gone no longer counts as one that exists.
    if (!appeared.isEmpty() && !lineEdit()->isModified() && !namesExistingPort())
        setCurrentIndex(findText(appeared, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void PortBox::showPopup() {
    // A list that cannot be read is reported here, and the drop-down still opens with the items it
    // had.
    platform::guarded(this, [this] { refresh(); });
    QComboBox::showPopup();
}

} // namespace kestrune
