#include "SerialPort.h"

#include <QFileInfo>
#include <QSerialPortInfo>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <grp.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

PortNameSource& nameSource() {
    static PortNameSource s;
    return s;
}

QString groupOf(const QString& location) {
    struct stat st {};
    if (::stat(QFile::encodeName(location).constData(), &st) != 0)
        return {};
    const group* g = ::getgrgid(st.st_gid);
    return g ? QString::fromLocal8Bit(g->gr_name) : QString();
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
        const bool mayReadWrite =
            ::access(QFile::encodeName(location).constData(), R_OK | W_OK) == 0;
        throw EComPort(openErrorText(m_port.error(), location, mayReadWrite, groupOf(location)));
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
    // Written straight to the descriptor (opened non-blocking by Qt): nothing is left in a
    // buffer to go out later, after the caller has given up on it.
    const int fd = m_port.handle();
    const auto* p = static_cast<const char*>(buffer);
    using Clock = std::chrono::steady_clock;
    const auto deadline =
        Clock::now() + std::chrono::milliseconds(kWriteMsPerByte * count + kWriteMsConstant);
    int done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd, p + done, static_cast<size_t>(count - done));
        if (n > 0) {
            done += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            throw EComPort(comport::writeFailed);
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            break;
        pollfd pfd{fd, POLLOUT, 0};
        if (::poll(&pfd, 1, static_cast<int>(left)) < 0 && errno != EINTR)
            throw EComPort(comport::writeFailed);
    }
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
