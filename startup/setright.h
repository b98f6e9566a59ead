#pragma once
#include <QString>

class QWidget;

// Signs the user on from the menu program's hand-over values (per-user SYS/ID: IDMENUCNTSTR,
// GrpID, UserID, blanked after reading so that they serve one start) and checks the user's
// group rights for progId in the menu database (ID_User, ID_Right). True when the user may run
// the program; then the buttons of window whose rights are not "Y" are hidden. False with the
// text to show in reason (empty after an unexpected error, which is reported under "SetRight").
bool SetRight(const QString &progId, QString &reason, QWidget *window = nullptr);
