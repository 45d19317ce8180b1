// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SerialPort.h"

#include "platform/PortAccess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSerialPortInfo>
#include <algorithm>

namespace platform {

namespace {

// Qt's description of the port's last error, as a reason after a message: "permission denied".
QString reasonOf(const QSerialPort& port) {
    QString text = port.errorString();
    if (!text.isEmpty())
        text[0] = text[0].toLower();
    return text;
}

} // namespace

QList<PortInfo> systemSerialPorts() {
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

QString comport::noPermission(const QString& location, const PortAccess& access) {
    QString text = QStringLiteral("Нет прав на чтение и запись порта %1").arg(location);
    if (access.owner.isEmpty() || access.group.isEmpty())
        return text;
    text += QStringLiteral(" (владелец %1, группа %2)").arg(access.owner, access.group);
    // A node its group may not use (mode 0600) opens for its owner alone.
    if (access.groupMayReadWrite)
        text += QStringLiteral(": пользователь не входит в группу %1").arg(access.group);
    else
        text += QStringLiteral(": открыть его может только владелец %1, вступление в группу не "
                               "поможет")
                    .arg(access.owner);
    return text;
}

QString openErrorText(QSerialPort::SerialPortError error, const QString& location,
                      const PortAccess& access) {
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
    // A device node without a device behind it (a ttyS with no UART) fails with an I/O error.
    case QSerialPort::ResourceError:
        return comport::notFound;
    case QSerialPort::PermissionError:
        // The same error stands for a lock held by another program, an exclusive open and a
        // node the user may not open; only the last fails the access check.
        return access.mayReadWrite ? comport::busy : comport::noPermission(location, access);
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
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1String("./")) ||
        name.startsWith(QLatin1String("../")))
        return name;
    return QStringLiteral("/dev/") + name;
}

bool TBComPort::Connected() const {
    return m_port.isOpen();
}

bool TBComPort::Open() {
    Close();
    m_lost = false;
    const QString location = systemLocation(m_name);
    const QFileInfo node(location);
    if (m_name.isEmpty())
        throw EComPort(comport::notFound, QStringLiteral("no port named"));
    if (!node.exists())
        throw EComPort(comport::notFound, QStringLiteral("no such file"));
    if (node.isDir())
        throw EComPort(comport::notFound, QStringLiteral("a directory"));

    m_port.setPortName(location);
    if (!m_port.open(QIODevice::ReadWrite))
        throw EComPort(openErrorText(m_port.error(), location, portAccess(location)),
                       reasonOf(m_port));
    m_port.setReadBufferSize(kBufSize);
    // 14400 is not a standard termios rate; Qt sets it as a custom one (a pty accepts any).
    if (!m_port.setBaudRate(kBaudRate) || !m_port.setDataBits(QSerialPort::Data8) ||
        !m_port.setParity(QSerialPort::NoParity) || !m_port.setStopBits(QSerialPort::OneStop) ||
        !m_port.setFlowControl(QSerialPort::NoFlowControl)) {
        const QString reason = reasonOf(m_port);
        m_port.close();
        throw EComPort(comport::stateFailed, reason);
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
        throw EComPort(comport::writeFailed, QStringLiteral("the port is not open"));
    if (count <= 0)
        return 0;
    int done = 0;
    const auto started = std::chrono::steady_clock::now();
    const auto record = qScopeGuard([&] {
        if (m_onWrite)
            m_onWrite({started, std::chrono::steady_clock::now(),
                       QByteArray(static_cast<const char*>(buffer), count), done});
    });
    m_port.clearError();
    if (m_port.write(static_cast<const char*>(buffer), count) != count) {
        const QString reason = reasonOf(m_port);
        m_port.clear(QSerialPort::Output);
        throw EComPort(comport::writeFailed, reason);
    }
    QDeadlineTimer deadline(qint64(kWriteMsPerByte) * count + kWriteMsConstant, Qt::PreciseTimer);
    while (m_port.bytesToWrite() > 0 && !deadline.hasExpired()) {
        // Nothing reads what the far end sends; a full read buffer would end every wait at once.
        m_port.skip(m_port.bytesAvailable());
        if (m_port.waitForBytesWritten(int(deadline.remainingTime())))
            continue;
        const QSerialPort::SerialPortError error = m_port.error();
        if (error != QSerialPort::NoError && error != QSerialPort::TimeoutError) {
            const QString reason = reasonOf(m_port);
            m_port.clear(QSerialPort::Output);
            throw EComPort(comport::writeFailed, reason);
        }
    }
    done = count - int(m_port.bytesToWrite());
    // The caller has given up on the rest: none of it may go out later, with the next write or
    // from the event loop.
    if (done < count)
        m_port.clear(QSerialPort::Output);
    return done;
}

QList<PortInfo> listSerialPortInfo(const PortSource& source) {
    QList<PortInfo> ports = source ? source() : systemSerialPorts();
    std::stable_sort(ports.begin(), ports.end(), [](const PortInfo& a, const PortInfo& b) {
        return QString::compare(a.name, b.name, Qt::CaseInsensitive) < 0;
    });
    return ports;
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
