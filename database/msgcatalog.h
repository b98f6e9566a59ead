#pragma once
#include <QString>
#include <optional>

class Recordset;

// The message catalogue: texts kept by message id in table Msg (MsgID, MsgText) of the
// installation's shared catalogue file, opened once at start-up and held to the end.

// Opens the catalogue named by IDMSG of [PARAM] in the settings file ("IDMSG.MDB" when empty)
// in the program folder. A missing file is told in an information box; any other failure is
// reported under "InitMsgDB". True when lookups can run.
bool InitMsgDB();

// The text of msgId with "%%1", "%%2", "%%3" replaced by the texts given (a later one only when
// every earlier one is given); the id itself when the catalogue has no such row; empty text,
// silently logged, on any failure (catalogue not open, id over 30 characters, database error).
QString IDMSG(const QString &msgId, const std::optional<QString> &text1 = std::nullopt,
              const std::optional<QString> &text2 = std::nullopt,
              const std::optional<QString> &text3 = std::nullopt);
// As IDMSG; failures are logged under "LocalMsg".
QString LocalMsg(const QString &msgId, const std::optional<QString> &text1 = std::nullopt,
                 const std::optional<QString> &text2 = std::nullopt,
                 const std::optional<QString> &text3 = std::nullopt);

// Serves lookups from the rows of table Msg already read, as the Access path does once at
// open. Ids match without regard to case, as Jet compares them; the first of equal ids wins.
// Throws ZhqError when the rows lack MsgID or MsgText.
void LoadMsgTable(const Recordset &msg);

// Lets go of the catalogue; lookups then fail as with no catalogue.
void CloseMsgDB();
