#pragma once
#include <QString>
#include <QVariant>

// Serial and parallel device ports by their store names ("COM1", "LPT1").
// On Linux "COMn" is /dev/ttyS(n-1) and "LPTn" /dev/lp(n-1); when the environment variable
// ZHQ_COMPORT_DIR is set, the name is looked up in that folder instead (tests point it at
// links to pseudo-terminals).

// For a name beginning with COM or LPT (any case): true when the device opens for reading and
// writing. Any other name: true. Never raises.
bool PortCheck(const QString &name);

// Sets a COM port to speed (9600 when missing or not a number), no parity, 8 data bits, 1 stop
// bit. A name not beginning with "COM" gets a warning box and false; a port that cannot be set
// gets the run-log line "(ResetComPort)重設通訊埠失敗:" + port (UiHost::writeRunLog) and false.
// Never raises.
bool ResetComPort(const QString &port, const QVariant &speed = QVariant());

namespace ComPort {
// The device path a store port name stands for; empty for a name that is neither COMn nor LPTn.
QString devicePath(const QString &name);
// The last setting ResetComPort applied or tried, as port, blank, "speed,n,8,1"
// (e.g. "COM2 2400,n,8,1"); empty before the first.
QString lastSetting();
// No last setting, as at start.
void resetState();
}
