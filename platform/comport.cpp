/*
 * Turns store port names into device paths, tests whether such a device opens, and sets a serial
 * port's line settings. Both PortCheck and ResetComPort go through devicePath, and an empty path
 * counts as failure in each. ResetComPort also records what it tried in a file-wide string that
 * lastSetting returns and resetState clears.
 */
#include "platform/comport.h"

#include "platform/uihost.h"

#include <QDir>
#include <QRegularExpression>
#include <QSerialPort>
#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace {

QString g_lastSetting;
// A device can hold the port busy for a long time; a failed open must not block start-up.
bool openReadWrite(const QString &path)
{
#ifdef Q_OS_UNIX
    // O_NONBLOCK lets the open return without waiting for a carrier signal, and O_NOCTTY keeps the
    // port from becoming the process's controlling terminal.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
#else
    QSerialPort port(path);
    const bool ok = port.open(QIODevice::ReadWrite);
    port.close();
    return ok;
#endif
}

#ifdef Q_OS_UNIX
bool keepSettings(const QString &path, const termios &applied)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    const bool ok = ::tcsetattr(fd, TCSANOW, &applied) == 0;
    ::close(fd);
    return ok;
}
#endif

// A missing speed gives an empty text, which does not parse, so it becomes 9600. "0" or "-5" does
// parse and comes back as it is; ResetComPort then refuses it with its baud > 0 test.
int speedOf(const QVariant &speed)
{
    bool ok = false;
    const int value = speed.toString().trimmed().toInt(&ok);
    return ok ? value : 9600;
}

} // namespace

namespace ComPort {

QString devicePath(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^(COM|LPT)([0-9]+):?$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(name.trimmed());
    if (!m.hasMatch())
        return {};
    const QString kind = m.captured(1).toUpper();
    const int number = m.captured(2).toInt();
    const QByteArray dir = qgetenv("ZHQ_COMPORT_DIR");
    if (!dir.isEmpty())
        return QDir(QString::fromLocal8Bit(dir)).filePath(kind + QString::number(number));
#ifdef Q_OS_WIN
    return QStringLiteral("\\\\.\\") + kind + QString::number(number);
#else
    // Device numbers start at 0, so COM1 is ttyS0 and COM0 has no device. Digits too large for an
    // int read as 0 and end here too.
    if (number < 1)
        return {};
    if (kind == QLatin1String("COM"))
        return QStringLiteral("/dev/ttyS") + QString::number(number - 1);
    return QStringLiteral("/dev/lp") + QString::number(number - 1);
#endif
}

QString lastSetting()
{
    return g_lastSetting;
}

void resetState()
{
    g_lastSetting.clear();
}

} // namespace ComPort

bool PortCheck(const QString &name)
{
    const QString upper = name.toUpper();
    if (!upper.startsWith(QLatin1String("COM")) && !upper.startsWith(QLatin1String("LPT")))
        return true;
    const QString path = ComPort::devicePath(upper);
    return !path.isEmpty() && openReadWrite(path);
}

bool ResetComPort(const QString &port, const QVariant &speed)
{
    if (!port.startsWith(QLatin1String("COM"))) {
        ui().messageBox(QStringLiteral("(ResetComPort)只能重設COM通訊埠"), MsgIcon::Exclamation, MsgButtons::Ok);
        return false;
    }
    const int baud = speedOf(speed);
    // Recorded before the port is opened, so a failed try shows as well.
    g_lastSetting = port + QLatin1Char(' ') + QString::number(baud) + QStringLiteral(",n,8,1");

    bool ok = false;
    const QString path = ComPort::devicePath(port);
    if (!path.isEmpty() && baud > 0) {
        QSerialPort serial;
        serial.setPortName(path);
        ok = serial.open(QIODevice::ReadWrite)
            && serial.setBaudRate(baud)
            && serial.setParity(QSerialPort::NoParity)
            && serial.setDataBits(QSerialPort::Data8)
            && serial.setStopBits(QSerialPort::OneStop);
#ifdef Q_OS_UNIX
        // QSerialPort puts the old settings back when it closes; the display needs them to stay.
        termios applied{};
        // Read while the port is still open, since the handle is gone after close. keepSettings
        // must run after the close, or the restored old settings would overwrite what it applied.
        ok = ok && ::tcgetattr(int(serial.handle()), &applied) == 0;
        serial.close();
        ok = ok && keepSettings(path, applied);
#else
        serial.close();
#endif
    }
    if (!ok)
        ui().writeRunLog(QStringLiteral("(ResetComPort)重設通訊埠失敗:") + port);
    return ok;
}
