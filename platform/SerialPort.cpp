// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SerialPort.h"

#include "platform/PortAccess.h"
#include "platform/PortName.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <algorithm>

namespace platform {

namespace {

PortInfoSource& infoSource() {
    static PortInfoSource s;
    return s;
}

QList<PortInfo> systemPorts() {
    QList<PortInfo> ports;
    const auto available = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& info : available) {
        PortInfo p;
        p.name = info.portName();
        p.description = info.description();
        p.manufacturer = info.manufacturer();
        if (info.hasVendorIdentifier())
            p.vendorId = info.vendorIdentifier();
        if (info.hasProductIdentifier())
            p.productId = info.productIdentifier();
        p.serialNumber = info.serialNumber();
        p.stableName = stableNameOf(info.systemLocation());
        ports << p;
    }
    return ports;
}

} // namespace

QString comport::noPermission(const QString& location, const QString& group) {
    QString text = QStringLiteral("Нет прав на чтение и запись порта %1").arg(location);
    if (!group.isEmpty())
        text += QStringLiteral(": пользователь не входит в группу %1").arg(group);
    return text;
}

QString openErrorText(QSerialPort::SerialPortError error, const QString& location,
                      bool mayReadWrite, const QString& group) {
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
    // A device node without a device behind it (a ttyS with no UART) fails with an I/O error.
    case QSerialPort::ResourceError:
        return comport::notFound;
    case QSerialPort::PermissionError:
        // The same error stands for a lock held by another program, an exclusive open and a
        // node the user may not open; only the last fails the access check.
        return mayReadWrite ? comport::busy : comport::noPermission(location, group);
    default:
        // The node opened but would not act as a serial line (not a terminal).
        return comport::setupFailed;
    }
}

TBComPort::TBComPort() {
    watchLine();
}

TBComPort::~TBComPort() {
    Close();
}

QString TBComPort::systemLocation(const QString& name) {
    return portLocation(name);
}

bool TBComPort::Connected() const {
    return m_port.isOpen();
}

bool TBComPort::Open() {
    Close();
    m_lost = false;
    const QString location = systemLocation(m_name);
    if (m_name.isEmpty() || !portMayExist(location))
        throw EComPort(comport::notFound);

    m_port.setPortName(location);
    if (!m_port.open(QIODevice::ReadWrite)) {
        const PortAccess access = portAccess(location);
        throw EComPort(openErrorText(m_port.error(), location, access.mayReadWrite, access.group));
    }
    m_port.setReadBufferSize(kBufSize);
    // 14400 is not a standard termios rate; Qt sets it as a custom one (a pty accepts any).
    if (!m_port.setBaudRate(kBaudRate) || !m_port.setDataBits(QSerialPort::Data8) ||
        !m_port.setParity(QSerialPort::NoParity) || !m_port.setStopBits(QSerialPort::OneStop) ||
        !m_port.setFlowControl(QSerialPort::NoFlowControl)) {
        m_port.close();
        throw EComPort(comport::stateFailed);
    }
    return true;
}

bool TBComPort::Close() {
    if (m_port.isOpen())
        m_port.close();
    return !m_port.isOpen();
}

int TBComPort::Write(const void* buffer, int count) {
    if (!m_port.isOpen())
        throw EComPort(comport::writeFailed);
    if (count <= 0)
        return 0;
    m_port.clearError();
    if (m_port.write(static_cast<const char*>(buffer), count) != count) {
        m_port.clear(QSerialPort::Output);
        throw EComPort(comport::writeFailed);
    }
    QDeadlineTimer deadline(qint64(kWriteMsPerByte) * count + kWriteMsConstant, Qt::PreciseTimer);
    while (m_port.bytesToWrite() > 0 && !deadline.hasExpired()) {
        // Nothing reads what the far end sends; a full read buffer would end every wait at once.
        m_port.skip(m_port.bytesAvailable());
        if (m_port.waitForBytesWritten(int(deadline.remainingTime())))
            continue;
        const QSerialPort::SerialPortError error = m_port.error();
        if (error != QSerialPort::NoError && error != QSerialPort::TimeoutError) {
            m_port.clear(QSerialPort::Output);
            throw EComPort(comport::writeFailed);
        }
    }
    const int done = count - int(m_port.bytesToWrite());
    // The caller has given up on the rest: none of it may go out later, with the next write or
    // from the event loop.
    if (done < count)
        m_port.clear(QSerialPort::Output);
    return done;
}

PortInfoSource setPortInfoSource(PortInfoSource source) {
    PortInfoSource old = std::move(infoSource());
    infoSource() = std::move(source);
    return old;
}

PortNameSource setPortNameSource(PortNameSource source) {
    PortInfoSource old = setPortInfoSource(source ? PortInfoSource([source] {
        QList<PortInfo> ports;
        for (const QString& name : source())
            ports << PortInfo{name, {}, {}, {}, {}, {}, {}};
        return ports;
    })
                                                  : PortInfoSource());
    if (!old)
        return {};
    return [old] {
        QStringList names;
        for (const PortInfo& p : old())
            names << p.name;
        return names;
    };
}

QList<PortInfo> listSerialPortInfo() {
    QList<PortInfo> ports = infoSource() ? infoSource()() : systemPorts();
    std::stable_sort(ports.begin(), ports.end(), [](const PortInfo& a, const PortInfo& b) {
        return QString::compare(a.name, b.name, Qt::CaseInsensitive) < 0;
    });
    return ports;
}

std::future<QList<PortInfo>> listSerialPortInfoAsync() {
    if (!infoSource())
        return std::async(std::launch::async, listSerialPortInfo);
    std::promise<QList<PortInfo>> now;
    try {
        now.set_value(listSerialPortInfo());
    } catch (...) {
        now.set_exception(std::current_exception());
    }
    return now.get_future();
}

QStringList listSerialPorts() {
    QStringList names;
    for (const PortInfo& p : listSerialPortInfo())
        names << p.name;
    return names;
}

QString stableNameOf(const QString& location, const QString& byIdDir) {
    const QString target = QFileInfo(location).canonicalFilePath();
    if (target.isEmpty())
        return {};
    const QDir dir(byIdDir);
    const QStringList links = dir.entryList(QDir::System | QDir::Files, QDir::Name);
    for (const QString& link : links) {
        const QString path = dir.filePath(link);
        if (QFileInfo(path).canonicalFilePath() == target)
            return path;
    }
    return {};
}

void TBComPort::watchLine() {
    // Nothing that arrives is used. It is thrown away rather than left to fill the read buffer:
    // a full buffer stops Qt reading the port, and with it the watch on the line below.
    QObject::connect(&m_port, &QSerialPort::readyRead, &m_port, [this] { m_port.readAll(); });
    // A line that goes away fails its reads with a resource error as soon as the system notices;
    // the read notifier is on while the port is open, so no write is needed to find out.
    QObject::connect(&m_port, &QSerialPort::errorOccurred, &m_port,
                     [this](QSerialPort::SerialPortError error) {
                         // The program never reads the line, so a read that fails (a hung-up
                         // terminal reads as end of file) means the line is gone as well.
                         if (error == QSerialPort::ResourceError || error == QSerialPort::ReadError)
                             lineLost();
                     });
}

void TBComPort::lineLost() {
    if (!m_port.isOpen() || m_lost)
        return;
    // Follow-on errors of the same loss are not reported again.
    m_lost = true;
    // Closed from the event loop, never inside QSerialPort's own call that found the loss; a
    // port closed meanwhile (or opened again) has nothing left to report.
    QMetaObject::invokeMethod(
        &m_port,
        [this] {
            if (!m_lost || !m_port.isOpen())
                return;
            m_port.close();
            if (m_onLost)
                m_onLost();
        },
        Qt::QueuedConnection);
}

} // namespace platform
