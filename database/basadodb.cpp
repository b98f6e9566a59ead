/*
 * Opens the program's store connection and sets the SQL dialect to go with it, keeping both on the
 * Station that st() returns. InitGCNT() leads: it reads the connection text and the scrambled
 * password from the settings, unscrambles the password with Encrypt(), adds it with
 * AppendPassword() and connects through ConnectADO(). SetDBType() comes last, because without a
 * type key it asks an open connection for its dialect. A development build takes the whole
 * connection text from the INI file instead.
 */
#include "database/basadodb.h"
#include "platform/codepage.h"
#include "platform/dbconnection.h"
#include "platform/dialect.h"
#include "platform/inireader.h"
#include "platform/networkstate.h"
#include "platform/numval.h"
#include "platform/settingsstore.h"
#include "platform/uihost.h"
#include "platform/wait.h"
#include "platform/zhqerror.h"
#include "station/errlog.h"
#include "station/station.h"

namespace {

// The installation's default scrambling key; a store whose passwords were scrambled with
// another key names it as PwdKey in [PARAM] of IDPARAM.INI. Its characters are below 0x20, so
// a printable password scrambles to printable characters (at worst DEL) and never to a line
// break or NUL, which the per-user settings files cannot hold.
const QString kDefaultPwdKey = QStringLiteral("\x13\x05\x1a\x0e\x17\x0b");

// When set, called with the retry number in place of Wait(1) between connection attempts.
std::function<void(int)> g_retryWait;

int legacyCode(QChar c)
{
    if (c.unicode() < 0x80)
        return c.unicode();
    const QByteArray bytes = CodePage::toLegacy(QString(c));
    // A '?' returned for another character means the code page lacks it; two bytes mean a
    // double-byte character. Neither can be scrambled byte by byte.
    if (bytes.size() != 1 || (bytes == "?" && c != u'?'))
        throw ZhqError(ErrNo::InvalidCall, QStringLiteral("無效的程序呼叫或引數: '%1' 不是單位元組字元").arg(c));
    return uchar(bytes[0]);
}

// The reverse of legacyCode(). A code from 0x80 up may be no character by itself in the code page,
// and then this throws.
QChar fromLegacyCode(int code)
{
    if (code < 0x80)
        return QChar(code);
    const QString s = CodePage::fromLegacy(QByteArray(1, char(code)));
    if (s.size() != 1 || s[0] == QChar::ReplacementCharacter)
        throw ZhqError(ErrNo::InvalidCall, QStringLiteral("無效的程序呼叫或引數: 字碼 %1 不是單位元組字元").arg(code));
    return s[0];
}

// Reports a failed store connection, blaming the network when it is down and otherwise showing the
// masked connection text, then ends the program.
void failConnection()
{
    Station &s = st();
    if (NetworkState::isUp()) {
        s.MsgBuf = QStringLiteral("連線失敗!\r\n") + MaskConnStr(s.StoreConnStr) + QStringLiteral("\r\n");
        ui().messageBox(s.MsgBuf, MsgIcon::Critical, MsgButtons::Ok);
    } else {
        s.MsgBuf = QStringLiteral("連線失敗!\r\n[原因]網路已斷線, 請檢查集線器/路由器!!");
        SureArgs args;
        args.msg = s.MsgBuf;
        args.title = QString();
        args.ret = QStringLiteral("N");
        args.rst = nullptr;
        args.okTitle = QStringLiteral("確定");
        args.cancelTitle = QStringLiteral("取消");
        args.shortSize = false;
        ui().showSure(args);
    }
    ui().endProgram();
}

} // namespace

void SetConnectRetryWaitForTest(std::function<void(int)> wait)
{
    g_retryWait = std::move(wait);
}

void resetDatabaseForTests()
{
    g_retryWait = nullptr;
    resetStationForTests();
}

// Tries up to four times, the first attempt and three retries, and returns false instead of
// throwing when the last one fails. Each attempt replaces the object in conn, so an earlier
// connection is lost even on failure, and after a failed open conn is not null.
bool ConnectADO(const QString &connText, std::unique_ptr<DbConnection> &conn, int commandTimeoutSec)
{
    int retry = 0;
    for (;;) {
        try {
            conn = std::make_unique<DbConnection>();
            // A negative timeout is passed as 0.
            conn->open(connText, 9, std::max(0, commandTimeoutSec));
            return true;
        } catch (const std::exception &e) {
            if (retry >= 3) {
                ErrLog(QStringLiteral("ConnectADO:") + MaskConnStr(connText), e);
                return false;
            }
            ++retry;
            WriteLog(QStringLiteral("Retry count = %1").arg(retry));
            if (g_retryWait)
                g_retryWait(retry);
            else
                Wait(1);
        }
    }
}

QString DBTypeKey(const DbConnection &conn)
{
    return Dialect::keyOf(conn);
}

// A type key wins, then the given connection, then the store connection. Errors go to ErrReport().
void SetDBType(DbConnection *conn, const QString &typeKey)
{
    try {
        if (!typeKey.isEmpty()) {
            st().setDialect(Dialect::forKey(typeKey));
            return;
        }
        st().setDialect((conn ? *conn : storeConnection()).dialect());
    } catch (const std::exception &e) {
        ErrReport(QStringLiteral("basADODB_SetDBType"), e);
    }
}

// XORs each character's code with the key's, repeating the key as needed, so the same call with
// the same key also unscrambles: 0x41 with key code 0x01 gives 0x40, and 0x40 gives 0x41 again.
QString Encrypt(const QString &text, const QString &key)
{
    QString result;
    try {
        if (text.isEmpty())
            return result;
        // Also keeps the modulo below from dividing by zero.
        if (key.isEmpty())
            throw ZhqError(ErrNo::InvalidCall, QStringLiteral("無效的程序呼叫或引數: 沒有加密金鑰"));
        QString out;
        out.reserve(text.size());
        for (qsizetype i = 0; i < text.size(); ++i)
            out += fromLegacyCode(legacyCode(text[i]) ^ legacyCode(key[i % key.size()]));
        // Set only when the whole text is done, so an error midway returns an empty text, not a
        // partial one.
        result = out;
    } catch (const std::exception &e) {
        ErrReport(QStringLiteral("Encrypt"), e);
    }
    return result;
}

QString EncryptKey()
{
    const QString configured = st().IniFile.isEmpty() ? QString() : ReadIni(st().IniFile, QStringLiteral("PARAM"), QStringLiteral("PwdKey"));
    return configured.isEmpty() ? kDefaultPwdKey : configured;
}

bool ChkDevIDE()
{
#ifdef ZHQ_DEV_IDE
    return true;
#else
    return false;
#endif
}

QString AppendPassword(const QString &connText, const QString &password)
{
    if (connText.contains(u"Password=", Qt::CaseInsensitive))
        return connText;
    // Quoted when it would otherwise end early or add entries of its own.
    QString value = password;
    // A password a;"b becomes "a;""b". Outer blanks need the quotes too.
    if (value.contains(u';') || value.startsWith(u'"') || value.startsWith(u'\'') || value.startsWith(u'{')
        || value != value.trimmed())
        value = u'"' + value.replace(u"\""_qs, u"\"\""_qs) + u'"';
    // The Jet provider has its own name for the database password. An empty password still adds
    // its entry.
    if (connText.contains(u".Jet.", Qt::CaseInsensitive))
        return connText + QStringLiteral(";Jet OLEDB:Database Password=") + value + u';';
    return connText + QStringLiteral(";Password=") + value + u';';
}

bool InitGCNT(const QString &apid, const QVariant &timeout)
{
    bool result = false;
    try {
        Station &s = st();
        if (ChkDevIDE()) {
            s.StoreConnStr = ReadIni(s.IniFile, QStringLiteral("PARAM"), QStringLiteral("GCNT"));
            if (!ConnectADO(s.StoreConnStr, s.StoreConn)) {
                s.MsgBuf = QStringLiteral("連線失敗!\r\n") + MaskConnStr(s.StoreConnStr);
                ui().messageBox(s.MsgBuf, MsgIcon::None, MsgButtons::Ok);
                ui().endProgram();
            }
            SetDBType();
            result = true;
            s.APID = QStringLiteral("ZM");
            return result;
        }

        // The APID must be settled first, as both lookups below use it.
        s.APID = apid.isEmpty() ? SettingsStore::get(QStringLiteral("SYS"), QStringLiteral("ID"), QStringLiteral("APID")) : apid;
        s.StoreConnStr = SettingsStore::get(QStringLiteral("ID_KIT"), QStringLiteral("ADOCntStr"), s.APID);
        const QString password =
            Encrypt(SettingsStore::get(QStringLiteral("ID_KIT"), QStringLiteral("DBPWD"), s.APID), EncryptKey());
        // Tested before AppendPassword(), whose result is never empty.
        if (s.StoreConnStr.isEmpty()) {
            s.MsgBuf = QStringLiteral("未設定連線字串!\r\n請系統管理人員檢查主選單系統設定");
            ui().messageBox(s.MsgBuf, MsgIcon::Critical, MsgButtons::Ok);
            ui().endProgram();
        }
        s.StoreConnStr = AppendPassword(s.StoreConnStr, password);
        // A missing or null timeout counts as 0.
        const int commandTimeout = timeout.isValid() && !timeout.isNull() ? int(NumVal(timeout)) : 0;
        if (!ConnectADO(s.StoreConnStr, s.StoreConn, commandTimeout)) {
            failConnection();
            return result;
        }
        SetDBType();
        result = true;
    } catch (const std::exception &e) {
        ErrReport(QStringLiteral("basADODB_InitGCNT"), e);
    }
    return result;
}
