#pragma once
#include <QString>
#include <QList>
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

// Where the station set-up records the menu database for the sign-on: in the per-user ID_KIT
// settings, under the station's APID, the connection text without its password (section
// kMenuConnSection) and the password scrambled as the store's DBPWD is (kMenuPwdSection).
inline constexpr char kMenuConnSection[] = "MenuCntStr";
inline constexpr char kMenuPwdSection[] = "MenuPWD";
// The recorded menu connection of apid with its password put back; empty when none is recorded.
QString RecordedMenuConnection(const QString &apid);

// The hand-over from the sign-on (the store's menu or zhq701-signon) to the program: the
// per-user settings application, section and keys the menu writes and the program takes.
namespace HandOver {
inline const QString kApp = QStringLiteral("SYS");
inline const QString kSection = QStringLiteral("ID");
inline const QString kConnKey = QStringLiteral("IDMENUCNTSTR");
inline const QString kGrpKey = QStringLiteral("GrpID");
inline const QString kUserKey = QStringLiteral("UserID");
} // namespace HandOver

struct MenuUser
{
    QString id;
    QString name;
    QString group;
};
// The menu's users in UserID order. Throws ZhqError when the database has no ID_User table or
// cannot be read.
QList<MenuUser> ListMenuUsers(DbConnection &conn);

enum class SignOnAnswer { SignedOn, UnknownUser, WrongPassword, NoRunRight };
// One sign-on against the menu database: the user by exact UserID, the password against the
// stored PwdHash (a user without one never signs on), then the run right of the user's group
// for apid and progId read as the program reads it (no ID_Right row or RFlag "N": no right).
// group is set on SignedOn. Throws ZhqError when the database cannot be read.
SignOnAnswer CheckSignOn(DbConnection &conn, const QString &userId, const QString &password, const QString &apid,
                         const QString &progId, QString &group);
