// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/PortAccess.h"

#include <QSerialPort>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>

namespace platform {

// Failures of the serial component. The message is UTF-8; message() gives it back as a QString.
// The window shows the message alone; a command line adds the port and the system's reason (in
// English, as the system gives it), where they are known.
class EComPort : public std::runtime_error {
public:
    explicit EComPort(const QString& message, const QString& reason = {})
        : std::runtime_error(message.toStdString()), m_reason(reason) {}
    QString message() const { return QString::fromUtf8(what()); }
    QString reason() const { return m_reason; }

private:
    QString m_reason;
};

// A serial port driven the way the panel needs it: 14400 baud, 8 data bits, no parity, one stop
// bit, and blocking writes with a time-out of 100 ms a byte plus 1000 ms.
class TBComPort {
public:
    TBComPort();
    ~TBComPort();
    TBComPort(const TBComPort&) = delete;
    TBComPort& operator=(const TBComPort&) = delete;

    // A short name (ttyUSB0, looked up in /dev) or a full path.
    QString Port() const { return m_name; }
    void SetPort(const QString& name) { m_name = name; }

    // Opens the named port with the line settings; true, or throws EComPort naming the cause.
    bool Open();
    // True once the port is closed (also when it was not open).
    bool Close();
    bool Connected() const;

    // Writes count bytes and waits until the system has taken them or the time-out has passed;
    // returns how many it took. What is left at the time-out is dropped, together with the bytes
    // still queued in the system, so nothing of it goes out later. Throws EComPort when the
    // system refuses the write or the port is not open.
    int Write(const void* buffer, int count);

    // The path a port name stands for.
    static QString systemLocation(const QString& name);

    // Called once, from the event loop, when the open line goes away under the program (an
    // unplugged adapter, a far end that hung up), after the port has been closed. Lost() is true
    // from the moment the loss is found until the next Open(), so that a write failing for that
    // reason can tell.
    void SetOnLost(std::function<void()> handler) { m_onLost = std::move(handler); }
    bool Lost() const { return m_lost; }

    // One Write call as the program made it, on the program's own monotonic clock. Whoever judges
    // the frame's timing (the tests) reads these rather than a far end's arrival times, which run
    // late on a busy machine.
    struct WriteRecord {
        std::chrono::steady_clock::time_point started; // Write was called
        std::chrono::steady_clock::time_point done;    // the system took the bytes or it gave up
        QByteArray bytes;                              // what was to be written
        int written = 0;                               // how many the system took
    };
    // Called at the end of each Write on an open port, failed ones included; none by default.
    void SetOnWrite(std::function<void(const WriteRecord&)> observer) {
        m_onWrite = std::move(observer);
    }

    static constexpr qint32 kBaudRate = 14400;
    static constexpr qint64 kBufSize = 2048;
    static constexpr int kWriteMsPerByte = 100;
    static constexpr int kWriteMsConstant = 1000;

private:
    void watchLine();
    void lineLost();

    QString m_name = QStringLiteral("COM1");
    QSerialPort m_port;
    std::function<void()> m_onLost;
    std::function<void(const WriteRecord&)> m_onWrite;
    bool m_lost = false;
};

// The texts of EComPort.
namespace comport {
inline const QString notFound = QStringLiteral("Попытка открыть несуществующий COM-порт");
inline const QString busy = QStringLiteral("Порт занят другой программой");
inline const QString setupFailed = QStringLiteral("Ошибка функции SetupComm");
inline const QString stateFailed = QStringLiteral("Ошибка функции SetCommState");
inline const QString writeFailed = QStringLiteral("Ошибка записи в порт");
inline const QString listFailed = QStringLiteral("Ошибка обращения к системному реестру");

// The line went away under an open port (an unplugged adapter, a far end that hung up).
inline QString lost(const QString& port) {
    return QStringLiteral("Порт %1 отключён").arg(port);
}

// Linux reports a port the user may not open with the same error as a busy one; this names the
// port, its owner and group, and whether joining the group would let the user open it.
QString noPermission(const QString& location, const PortAccess& access);
} // namespace comport

// The message for a failed open, from Qt's error and what the system says of the device node.
QString openErrorText(QSerialPort::SerialPortError error, const QString& location,
                      const PortAccess& access);

// What the system knows of one serial port.
struct PortInfo {
    QString name; // as the port list shows it: ttyUSB0
    QString description;
    QString manufacturer;
    std::optional<quint16> vendorId; // USB ids, when the port is on USB
    std::optional<quint16> productId;
    QString serialNumber;
    QString stableName; // /dev/serial/by-id/..., the same name whichever socket the adapter is in

    friend bool operator==(const PortInfo&, const PortInfo&) = default;
};

// Where a port list comes from: the system's serial ports, in any order. May be called on a
// worker thread; throws EComPort(comport::listFailed) when the list cannot be read.
using PortSource = std::function<QList<PortInfo>()>;
// The system's list: tens of milliseconds to read (a scan of every terminal device).
QList<PortInfo> systemSerialPorts();

// The names of the system's serial ports alone, quickly, for a window's first paint: on Linux the
// terminals of /sys/class/tty that have a device (an 8250 port only with a UART behind it, looked
// up in `devDir`), with none of the descriptions that take a scan through udev; elsewhere the
// system's list. Empty when nothing can be read; never throws.
QList<PortInfo> systemPortNames(const QString& sysClassTty = QStringLiteral("/sys/class/tty"),
                                const QString& devDir = QStringLiteral("/dev"));

// The source's ports sorted by name in case-insensitive text order (COM10 before COM2). An empty
// source stands for the system's.
QList<PortInfo> listSerialPortInfo(const PortSource& source = {});

// The link in `byIdDir` that leads to the device at `location`, or an empty string.
QString stableNameOf(const QString& location,
                     const QString& byIdDir = QStringLiteral("/dev/serial/by-id"));

} // namespace platform
