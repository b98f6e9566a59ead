/*
 * Turns message ids into display texts through one process-wide catalogue that has two back ends:
 * an SQLite connection queried at each lookup, or a hash filled once from an Access table.
 * InitMsgDB chooses between them by isSqliteFile, and CloseMsgDB empties both before either is
 * filled, so at most one serves at a time. IDMSG and LocalMsg share one lookup and differ only in
 * the name a failure is logged under. Until InitMsgDB or LoadMsgTable has succeeded, each lookup
 * logs an error and gives empty text.
 */
#include "database/msgcatalog.h"

#include <QHash>

#include <memory>

#include "platform/dbconnection.h"
#include "platform/inireader.h"
#include "platform/mdbreader.h"
#include "platform/processinfo.h"
#include "platform/recordset.h"
#include "platform/zhqerror.h"
#include "station/errlog.h"
#include "station/initglobal.h"
#include "station/station.h"

namespace {

const QString kLookupSql = QStringLiteral("Select * From Msg Where MsgID = ?");
constexpr int kMaxIdLength = 30;
constexpr int kCommandTimeoutSec = 5;
constexpr int kConnectTimeoutSec = 9;

// Either an SQLite catalogue queried per lookup, or an Access one read whole at open
// (libmdb has no indexed lookup worth the trouble for a table this small).
struct Catalogue
{
    // Set only for an SQLite file; it stays null while the texts are served from memory.
    std::unique_ptr<DbConnection> conn;
    bool inMemory = false;
    QHash<QString, QVariant> texts;

    // The flag decides, not the hash: an Access table without rows still counts as open, and each
    // lookup then gives back its id.
    bool isOpen() const { return inMemory || (conn && conn->isOpen()); }
};

// Never destroyed, as the station state: the program ends by exit(), and a connection
// closed after Qt SQL's registry has gone crashes the exit.
Catalogue &catalogue()
{
    static Catalogue *c = new Catalogue;
    return *c;
}

QString lookup(const QString &location, const QString &msgId, const std::optional<QString> &text1,
               const std::optional<QString> &text2, const std::optional<QString> &text3)
{
    // Assigned only as the last step of the try block, so a throw anywhere before leaves it empty.
    // The id is returned only when the search itself ran and found no row.
    QString result;
    try {
        Catalogue &c = catalogue();
        if (!c.isOpen())
            throw ZhqError(ErrNo::ObjectClosed, QStringLiteral("訊息資料庫未開啟, 不允許此操作"));
        // Checked before the branch so that both back ends refuse the same ids: 30 characters
        // pass, 31 throw.
        if (msgId.size() > kMaxIdLength)
            throw ZhqError(ErrNo::DataOverflow,
                           QStringLiteral("訊息代碼超過 %1 個字元: %2").arg(kMaxIdLength).arg(msgId));

        QVariant text;
        bool found = false;
        if (c.inMemory) {
            // The key must be folded exactly as LoadMsgTable folds it when filling the hash, or
            // stored ids would be missed.
            const auto it = c.texts.constFind(msgId.toCaseFolded());
            if (it != c.texts.constEnd()) {
                text = *it;
                found = true;
            }
        } else {
            const Recordset rs = c.conn->queryWithParam(kLookupSql, msgId);
            if (!rs.eof()) {
                text = rs.value(QStringLiteral("MsgText"));
                found = true;
            }
        }
        if (!found)
            return msgId;

        // A row whose text is null counts as found and gives empty text, not the id.
        QString msg = text.isNull() ? QString() : text.toString();
        // The nesting ends the replacing at the first absent text, and markers without a text stay
        // visible: "%%1 of %%2" with only "A" given becomes "A of %%2".
        if (text1) {
            msg.replace(QStringLiteral("%%1"), *text1);
            if (text2) {
                msg.replace(QStringLiteral("%%2"), *text2);
                if (text3)
                    msg.replace(QStringLiteral("%%3"), *text3);
            }
        }
        result = msg;
    } catch (const std::exception &e) {
        ErrLog(location, e);
    }
    return result;
}

} // namespace

void LoadMsgTable(const Recordset &msg)
{
    const int idField = msg.fieldIndex(QStringLiteral("MsgID"));
    const int textField = msg.fieldIndex(QStringLiteral("MsgText"));
    if (idField < 0 || textField < 0)
        throw ZhqError(ErrNo::ItemNotFound, QStringLiteral("訊息資料表缺少 MsgID 或 MsgText 欄位"));

    // Filled aside while the present catalogue still serves: the missing-column throw above leaves
    // that one untouched.
    QHash<QString, QVariant> texts;
    for (const QVariantList &row : msg.rows()) {
        const QString key = row.value(idField).toString().toCaseFolded();
        // insert() would overwrite an equal key, so the test is what keeps the first row: of "ab"
        // and then "AB", both keyed "ab", the text of "ab" stays.
        if (!texts.contains(key))
            texts.insert(key, row.value(textField));
    }
    // Must come before the assignments below, since it clears both the hash and the flag they set.
    CloseMsgDB();
    Catalogue &c = catalogue();
    c.texts = std::move(texts);
    c.inMemory = true;
}

void CloseMsgDB()
{
    Catalogue &c = catalogue();
    c.conn.reset();
    c.inMemory = false;
    c.texts.clear();
}

bool InitMsgDB()
{
    bool result = false;
    try {
        // Closing first means that a failed opening leaves no catalogue at all, rather than the
        // earlier one still answering.
        CloseMsgDB();
        QString name = ReadIni(st().IniFile, QStringLiteral("PARAM"), QStringLiteral("IDMSG"));
        if (name.isEmpty())
            name = QStringLiteral("IDMSG.MDB");
        const QString path = ProcessInfo::programFolder() + u'/' + name;

        if (!FileExists(path)) {
            st().MsgBuf = QStringLiteral("Error Open MSGDB:") + path;
            ui().messageBox(st().MsgBuf, MsgIcon::Information, MsgButtons::Ok);
            return result;
        }

        const QString connText = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;data source=") + path + u';';
        if (isSqliteFile(path)) {
            auto conn = std::make_unique<DbConnection>();
            conn->open(connText, kConnectTimeoutSec, kCommandTimeoutSec);
            // Run the lookup once so that a file without table Msg fails here, as a prepare would.
            conn->queryWithParam(kLookupSql, QString());
            // Handed over only after the trial query has passed; a throw before this destroys the
            // local connection and the catalogue stays closed.
            catalogue().conn = std::move(conn);
        } else {
            MdbReader reader;
            reader.open(path);
            LoadMsgTable(reader.readTable(QStringLiteral("Msg")));
        }
        result = true;
    } catch (const std::exception &e) {
        ErrReport(QStringLiteral("InitMsgDB"), e);
    }
    return result;
}

QString IDMSG(const QString &msgId, const std::optional<QString> &text1, const std::optional<QString> &text2,
              const std::optional<QString> &text3)
{
    return lookup(QStringLiteral("IDMSG"), msgId, text1, text2, text3);
}

QString LocalMsg(const QString &msgId, const std::optional<QString> &text1, const std::optional<QString> &text2,
                 const std::optional<QString> &text3)
{
    return lookup(QStringLiteral("LocalMsg"), msgId, text1, text2, text3);
}
