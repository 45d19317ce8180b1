// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/SerialPort.h"

#include <QComboBox>
#include <QFuture>
#include <QFutureWatcher>
#include <QList>

namespace kestrune {

// The tooltip of a port's item: what the system knows of it, one fact a line.
QString portToolTip(const platform::PortInfo& port);

// Reads the source's sorted port list on a worker thread (the system's list takes tens of
// milliseconds).
QFuture<QList<platform::PortInfo>> readPortsLater(const platform::PortSource& source);

// The editable port box. Its list follows the source's ports: read afresh each time it drops down
// and, through follow(), while the panel is disconnected. What the user types is never touched.
// A port's stable by-id name can be typed like any path.
class PortBox : public QComboBox {
    Q_OBJECT
public:
    explicit PortBox(platform::PortSource source, QWidget* parent = nullptr);
    // Waits for a reading in progress: its source may not outlive the box.
    ~PortBox() override;

    // Replaces the list with the source's ports, keeping the text. Throws EComPort.
    void refresh();
    // The same with a list being read meanwhile (waits for it).
    void refresh(QFuture<QList<platform::PortInfo>> listing);
    // Reads the list again (on a worker thread) and updates the box when it changed. When the
    // box names no port that exists and a port has appeared, that port is chosen. Leaves the box
    // alone while its drop-down is open, and when the list cannot be read (that is reported on
    // drop-down).
    void follow();
    // Shows these ports (names and tooltips), keeping the text; for a first list read elsewhere.
    void setPorts(const QList<platform::PortInfo>& ports);
    // The ports of the list, in its order.
    const QList<platform::PortInfo>& ports() const { return m_ports; }
    // True when the text is a listed port (by name or stable name) or a device that exists.
    bool namesExistingPort() const;
    const platform::PortSource& source() const { return m_source; }

    void showPopup() override;

signals:
    // A reading started by follow() has been looked at (and the list updated when it changed).
    void listRead();

private:
    void followed();

    platform::PortSource m_source;
    QList<platform::PortInfo> m_ports;
    QFutureWatcher<QList<platform::PortInfo>> m_listing; // follow()'s reading
};

} // namespace kestrune
