/*
 * Works out from the environment whether libdbus has any way to a session bus, and turns the bus
 * off for this process when it has none. The test takes its inputs as arguments; the second
 * function supplies the real ones.
 */
#include "platform/sessionbus.h"

#include <QFileInfo>

#include <cstdlib>

bool SessionBusUnreachable(const QByteArray &address, const QString &runtimeDir, const QString &binDir,
                           const QByteArray &path)
{
    if (!address.isEmpty())
        return false;
    if (!runtimeDir.isEmpty() && QFileInfo::exists(runtimeDir + QStringLiteral("/bus")))
        return false;
    QStringList folders{binDir};
    // An empty entry in PATH means the current folder, so "/bin::/sbin" searches "." between the
    // two.
    for (const QByteArray &folder : path.split(':'))
        folders << QString::fromLocal8Bit(folder.isEmpty() ? QByteArray(".") : folder);
    for (const QString &folder : folders) {
        const QFileInfo launcher(folder + QStringLiteral("/dbus-launch"));
        if (launcher.isFile() && launcher.isExecutable())
            return false;
    }
    return true;
}

void DisableUnreachableSessionBus()
{
    // Where libdbus runs dbus-launch from first; PATH after it.
    const QString binDir = QStringLiteral("/usr/bin");
    // Without PATH, the C library's own search path.
    const QByteArray path = qEnvironmentVariableIsSet("PATH") ? qgetenv("PATH") : QByteArray("/bin:/usr/bin");
    // An unset address reads as empty. The last argument of setenv() lets it replace a variable
    // that is set but empty.
    if (SessionBusUnreachable(qgetenv("DBUS_SESSION_BUS_ADDRESS"), qEnvironmentVariable("XDG_RUNTIME_DIR"), binDir,
                              path))
        setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}
