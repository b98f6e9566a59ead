/*
 * Maintains and reads the menu's users and group rights. A change request is checked against the
 * stored rows, compared with them, and written in one transaction, with one line of text returned
 * for each change made; a request already met returns no lines. CheckMenuRequest runs the same
 * check without writing. Sign-on reads the rows so written: first the user, then the password
 * hash, then the run right of the user's group.
 */
#include "database/menuusers.h"

#include "database/basadodb.h"
#include "database/dbtransaction.h"
#include "database/sqltext.h"
#include "platform/dbconnection.h"
#include "platform/dialect.h"
#include "platform/errnumbers.h"
#include "platform/passwordhash.h"
#include "platform/recordset.h"
#include "platform/settingsstore.h"
#include "platform/zhqerror.h"

#include <QSqlDatabase>

namespace {

// Runs parallel to kMenuRightLetters: the letter at position i decides the column at position i,
// so both must be changed together.
const QStringList kFlagColumns = {QStringLiteral("RFlag"), QStringLiteral("AFlag"), QStringLiteral("QFlag"),
                                  QStringLiteral("UFlag"), QStringLiteral("DFlag"), QStringLiteral("PFlag")};

// Letter case is ignored because databases differ in how they fold the names they report.
bool hasTable(const QStringList &tables, const QString &name)
{
    for (const QString &t : tables) {
        if (t.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString userWhere(const QString &id)
{
    return QStringLiteral(" WHERE UserID = ") + QuotStr(id);
}

// A right is one row for each group, APID and ProgID; reading and updating share this condition so
// that both meet the same row.
QString rightWhere(const QString &group, const MenuRequest &r)
{
    return QStringLiteral(" WHERE GrpID = ") + QuotStr(group) + QStringLiteral(" AND APID = ") + QuotStr(r.apid)
        + QStringLiteral(" AND ProgID = ") + QuotStr(r.progId);
}

QString text(const Recordset &rs, const QString &column)
{
    const QVariant v = rs.value(column);
    return v.isNull() ? QString() : v.toString();
}

[[noreturn]] void refuse(const QString &why)
{
    throw ZhqError(ErrNo::InvalidCall, why);
}

// The group the rights go to; throws when the request cannot be met.
QString check(const MenuRequest &r, const Recordset &user)
{
    // The code counts on a Recordset that was never filled being at eof, so a user also counts as
    // new when ID_User does not exist yet.
    const bool newUser = !r.userId.isEmpty() && user.eof();
    if (newUser && (!r.group || r.group->isEmpty()))
        refuse(QStringLiteral("新使用者 %1 須以 --group 指定群組").arg(r.userId));
    if (newUser && !r.password)
        refuse(QStringLiteral("新使用者 %1 須以 --user-password-file 提供密碼").arg(r.userId));
    // The requested group wins over the stored one. For a user stored in group A, a request with
    // rights but no group sets the rights of A; with group B it sets those of B, where the user is
    // moved as well.
    const QString group = r.group ? *r.group : (user.eof() ? QString() : text(user, QStringLiteral("GrpID")));
    if (r.rights && group.isEmpty())
        refuse(QStringLiteral("權限須有群組: 請以 --group 指定"));
    return group;
}

} // namespace

// The group found is dropped here; only the refusal, thrown as ZhqError, matters to the caller.
void CheckMenuRequest(DbConnection &conn, const MenuRequest &r)
{
    const QStringList tables = conn.database().tables();
    Recordset user;
    if (!r.userId.isEmpty() && hasTable(tables, QStringLiteral("ID_User")))
        user = conn.query(QStringLiteral("SELECT * FROM ID_User") + userWhere(r.userId));
    check(r, user);
}

QStringList ApplyMenuRequest(DbConnection &conn, const QStringList &schemaStatements, const MenuRequest &r)
{
    // Read first: what is there decides what to write, and a refusal comes before any change.
    const QStringList tables = conn.database().tables();
    const bool haveTables = hasTable(tables, QStringLiteral("ID_User")) && hasTable(tables, QStringLiteral("ID_Right"));
    bool haveHashColumn = false;
    // The condition matches no row; the query is made for its column names alone.
    if (hasTable(tables, QStringLiteral("ID_User")))
        haveHashColumn = conn.query(QStringLiteral("SELECT * FROM ID_User WHERE 1 = 0")).fields().contains(QStringLiteral("PwdHash"), Qt::CaseInsensitive);

    Recordset user;
    if (!r.userId.isEmpty() && hasTable(tables, QStringLiteral("ID_User")))
        user = conn.query(QStringLiteral("SELECT * FROM ID_User") + userWhere(r.userId));
    const QString group = check(r, user);
    const bool newUser = !r.userId.isEmpty() && user.eof();

    // Stays unfilled when ID_Right is missing, which leads to the INSERT below once the table has
    // been made.
    Recordset right;
    if (r.rights && hasTable(tables, QStringLiteral("ID_Right")))
        right = conn.query(QStringLiteral("SELECT * FROM ID_Right") + rightWhere(group, r));
    // Set only when the user is there, so removing an unknown one is no error and reports no
    // change.
    bool removing = false;
    if (!r.removeUserId.isEmpty() && hasTable(tables, QStringLiteral("ID_User")))
        removing = !conn.query(QStringLiteral("SELECT UserID FROM ID_User") + userWhere(r.removeUserId)).eof();

    QStringList changes;
    DbTransaction tx(conn);
    const QString now = conn.dialect().nowFunction();
    // A request that only removes a user creates no tables and adds no column.
    const bool writing = !r.userId.isEmpty() || r.rights;
    if (writing && !haveTables) {
        for (const QString &sql : schemaStatements)
            conn.execute(sql);
        changes << QStringLiteral("建立選單資料表 ID_User, ID_Right");
    }
    // haveHashColumn was read before the tables were made, so this also runs right after the
    // schema statements; they must therefore create ID_User without PwdHash, or adding it would
    // fail.
    if (writing && !haveHashColumn) {
        conn.execute(QStringLiteral("ALTER TABLE ID_User ADD COLUMN PwdHash VARCHAR(200)"));
        changes << QStringLiteral("ID_User 加上密碼欄位 PwdHash");
    }

    if (newUser) {
        // check() has already refused a new user without group or password, so both can be
        // dereferenced here; a missing name is stored as empty.
        conn.execute(QStringLiteral("INSERT INTO ID_User (UserID, UserName, GrpID, PwdHash, FileDate) VALUES (") + QuotStr(r.userId)
                     + QStringLiteral(", ") + QuotStr(r.userName.value_or(QString())) + QStringLiteral(", ") + QuotStr(*r.group)
                     + QStringLiteral(", ") + QuotStr(PasswordHash::make(*r.password)) + QStringLiteral(", ") + now + u')');
        changes << QStringLiteral("新增使用者 %1 (群組 %2)").arg(r.userId, *r.group);
    } else if (!r.userId.isEmpty()) {
        // An optional that is not set leaves its column alone; one that is set is written only
        // when it differs. sets holds the SQL parts and what the matching words for the report.
        QStringList sets, what;
        if (r.userName && text(user, QStringLiteral("UserName")) != *r.userName) {
            sets << QStringLiteral("UserName = ") + QuotStr(*r.userName);
            what << QStringLiteral("名稱");
        }
        if (r.group && text(user, QStringLiteral("GrpID")) != *r.group) {
            sets << QStringLiteral("GrpID = ") + QuotStr(*r.group);
            what << QStringLiteral("群組");
        }
        // The password is tested against the stored hash, so giving the same one again writes
        // nothing.
        if (r.password && !PasswordHash::verify(*r.password, text(user, QStringLiteral("PwdHash")))) {
            sets << QStringLiteral("PwdHash = ") + QuotStr(PasswordHash::make(*r.password));
            what << QStringLiteral("密碼");
        }
        // FileDate moves only together with a real change.
        if (!sets.isEmpty()) {
            conn.execute(QStringLiteral("UPDATE ID_User SET ") + sets.join(QStringLiteral(", ")) + QStringLiteral(", FileDate = ") + now
                         + userWhere(r.userId));
            changes << QStringLiteral("變更使用者 %1 的%2").arg(r.userId, what.join(u'、'));
        }
    }

    if (r.rights) {
        QStringList flags;
        // r.rights is the whole set, not an addition: a letter it lacks becomes N and withdraws
        // that right.
        for (int i = 0; i < 6; ++i)
            flags << (r.rights->contains(QChar(kMenuRightLetters[i])) ? QStringLiteral("Y") : QStringLiteral("N"));
        if (right.eof()) {
            QString sql = QStringLiteral("INSERT INTO ID_Right (GrpID, APID, ProgID, ") + kFlagColumns.join(QStringLiteral(", "))
                + QStringLiteral(") VALUES (") + QuotStr(group) + QStringLiteral(", ") + QuotStr(r.apid) + QStringLiteral(", ")
                + QuotStr(r.progId);
            for (const QString &f : flags)
                sql += QStringLiteral(", ") + QuotStr(f);
            conn.execute(sql + u')');
            changes << QStringLiteral("設定群組 %1 的 %2 權限").arg(group, r.progId);
        } else {
            QStringList sets;
            for (int i = 0; i < 6; ++i) {
                // Only the flags that differ are set; when none does, neither a statement nor a
                // report line is made.
                if (text(right, kFlagColumns[i]) != flags[i])
                    sets << kFlagColumns[i] + QStringLiteral(" = ") + QuotStr(flags[i]);
            }
            if (!sets.isEmpty()) {
                conn.execute(QStringLiteral("UPDATE ID_Right SET ") + sets.join(QStringLiteral(", ")) + rightWhere(group, r));
                changes << QStringLiteral("變更群組 %1 的 %2 權限").arg(group, r.progId);
            }
        }
    }

    // Runs last, so a user named both for change and for removal is first updated and then
    // deleted.
    if (removing) {
        conn.execute(QStringLiteral("DELETE FROM ID_User") + userWhere(r.removeUserId));
        changes << QStringLiteral("刪除使用者 %1").arg(r.removeUserId);
    }
    tx.commit();
    return changes;
}

// Returns an empty text when no connection is recorded for the APID. The password is kept in a
// section of its own and joined to the connection text only here.
QString RecordedMenuConnection(const QString &apid)
{
    const QString kit = QStringLiteral("ID_KIT");
    const QString text = SettingsStore::get(kit, QString::fromLatin1(kMenuConnSection), apid);
    if (text.isEmpty())
        return {};
    const QString password = Encrypt(SettingsStore::get(kit, QString::fromLatin1(kMenuPwdSection), apid), EncryptKey());
    // An SQLite menu has none, and the menu hands its text over without one.
    return password.isEmpty() ? text : AppendPassword(text, password);
}

QList<MenuUser> ListMenuUsers(DbConnection &conn)
{
    if (!hasTable(conn.database().tables(), QStringLiteral("ID_User")))
        throw ZhqError(ErrNo::JetTableNotFound, QStringLiteral("選單資料庫沒有使用者資料表 ID_User"));
    const Recordset rs = conn.query(QStringLiteral("SELECT UserID, UserName, GrpID FROM ID_User ORDER BY UserID"));
    QList<MenuUser> users;
    // The row positions follow the SELECT above: UserID, UserName, GrpID.
    for (const QVariantList &row : rs.rows())
        users.append({row[0].toString(), row[1].isNull() ? QString() : row[1].toString(), row[2].toString()});
    return users;
}

// Answers with the first test that fails. group is assigned only on SignedOn and otherwise keeps
// the caller's value.
SignOnAnswer CheckSignOn(DbConnection &conn, const QString &userId, const QString &password, const QString &apid,
                         const QString &progId, QString &group)
{
    const Recordset user = conn.query(QStringLiteral("SELECT * FROM ID_User") + userWhere(userId));
    if (user.eof())
        return SignOnAnswer::UnknownUser;
    // A menu made before passwords were kept has no PwdHash column: nobody signs on there.
    const bool hasHash = user.fields().contains(QStringLiteral("PwdHash"), Qt::CaseInsensitive);
    if (!hasHash || !PasswordHash::verify(password, text(user, QStringLiteral("PwdHash"))))
        return SignOnAnswer::WrongPassword;
    const QString grp = text(user, QStringLiteral("GrpID"));
    // This request only carries the two keys to rightWhere(); the program's name is looked up in
    // upper case however the caller spelt it.
    MenuRequest where;
    where.apid = apid;
    where.progId = progId.toUpper();
    const Recordset right = conn.query(QStringLiteral("SELECT RFlag FROM ID_Right") + rightWhere(grp, where));
    if (right.eof() || text(right, QStringLiteral("RFlag")) == u"N")
        return SignOnAnswer::NoRunRight;
    group = grp;
    return SignOnAnswer::SignedOn;
}
