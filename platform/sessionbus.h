#pragma once

#include <QByteArray>
#include <QString>

// The first window's accessibility bridge asks for the D-Bus session bus and waits for it.
// With no bus named and none at $XDG_RUNTIME_DIR/bus, libdbus tries to start one through
// dbus-launch: a fork and a search of PATH, several ms of start-up, which fails where
// dbus-launch is not installed (a terminal started without a desktop session). There the
// program names the bus disabled instead, which ends the same way at once.

// True when libdbus could neither reach a session bus nor start one: no address named
// (address empty), nothing at runtimeDir/bus (libdbus wants a socket there; anything counts,
// to err on leaving the bus alone), and no executable dbus-launch in its own folder (binDir)
// or in any folder of path.
bool SessionBusUnreachable(const QByteArray &address, const QString &runtimeDir, const QString &binDir,
                           const QByteArray &path);

// Sets DBUS_SESSION_BUS_ADDRESS to "disabled:" when SessionBusUnreachable holds for this
// process's environment. Call at the top of main, before any thread starts.
void DisableUnreachableSessionBus();
