#pragma once
#include <QString>
#include <QStringList>
#include <optional>

class DbConnection;

// What the station set-up asks of the menu database: one user to add or change, the rights of
// a group for one program, one user to remove.
struct MenuRequest
{
    QString userId;                     // empty: no user to add or change
    std::optional<QString> userName;
    std::optional<QString> group;
    std::optional<QString> password;    // the user's password: stored as a PasswordHash text
    std::optional<QString> rights;      // letters of "RAQUDP" given "Y", the others "N"
    QString apid;
    QString progId;
    QString removeUserId;
};

// The rights letters, in the order of the flag columns RFlag, AFlag, QFlag, UFlag, DFlag, PFlag.
inline constexpr char16_t kMenuRightLetters[] = u"RAQUDP";

// Brings the menu database (ID_User, ID_Right) to the request, in one transaction and after
// reading what is there: the tables (schemaStatements) and ID_User's PwdHash column made where
// missing, the user added or changed where a value differs (a password that verifies against
// the stored hash is kept as it is), the group's rights row of apid and progId written where a
// flag differs, a user removed. Returns one text per change; none when the database already held
// all. Throws ZhqError with nothing changed: a new user without a group or a password, rights
// without a group, a failure of the database.
QStringList ApplyMenuRequest(DbConnection &conn, const QStringList &schemaStatements, const MenuRequest &request);
// The refusals of ApplyMenuRequest alone, reading only: throws ZhqError as it would.
void CheckMenuRequest(DbConnection &conn, const MenuRequest &request);
