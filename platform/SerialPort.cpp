#include "platform/SerialPort.h"

#include "platform/PortAccess.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <algorithm>

namespace platform {

namespace {

PortNameSource& nameSource() {
    static PortNameSource s;
    return s;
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

TBComPort::TBComPort() = default;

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
    const QString location = systemLocation(m_name);
    const QFileInfo node(location);
    if (m_name.isEmpty() || !node.exists() || node.isDir())
        throw EComPort(comport::notFound);

    m_port.setPortName(location);
    if (!m_port.open(QIODevice::ReadWrite)) {
        const PortAccess access = portAccess(location);
        throw EComPort(openErrorText(m_port.error(), location, access.mayReadWrite, access.group));
    }
    // Incoming bytes are never read: the buffer bounds what piles up.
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

PortNameSource setPortNameSource(PortNameSource source) {
    PortNameSource old = std::move(nameSource());
    nameSource() = std::move(source);
    return old;
}

QStringList listSerialPorts() {
    QStringList names;
    if (nameSource()) {
        names = nameSource()();
    } else {
        const auto ports = QSerialPortInfo::availablePorts();
        for (const QSerialPortInfo& info : ports)
            names << info.portName();
    }
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    return names;
}

} // namespace platform
