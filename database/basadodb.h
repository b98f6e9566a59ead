#pragma once
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class DbConnection;

// The store connection and its SQL dialect.

// Opens st().StoreConn from the per-user connection settings (or, in development mode, from
// GCNT of the settings file) and sets the dialect. When no connection can be had it tells the
// user and ends the program through ui().endProgram(). False only after an unexpected error.
bool InitGCNT(const QString &apid = QString(), const QVariant &timeout = QVariant());

// Opens conn afresh with connText: 9-second connect timeout, up to 3 retries one second apart
// ("Retry count = N" in the run log). After the last failure one error-log record
// "ConnectADO:" + the masked text, and false.
bool ConnectADO(const QString &connText, std::unique_ptr<DbConnection> &conn, int commandTimeoutSec = 0);
// Tests replace the one-second pause between attempts (called with the retry count);
// an empty function restores Wait(1).
void SetConnectRetryWaitForTest(std::function<void(int retry)> wait);
// The one-second pause back, then resetStationForTests(). For tests.
void resetDatabaseForTests();

// Sets the station's dialect (and with it DBType, DBNowFunc, DBDateQuote and DBIdentitySQL)
// from the connection (default st().StoreConn) or from typeKey (see Dialect::forKey).
void SetDBType(DbConnection *conn = nullptr, const QString &typeKey = QString());

// The dialect key a connection gives (Dialect::keyOf).
QString DBTypeKey(const DbConnection &conn);

// XOR of each character's legacy code with the key's characters in turn; applying it twice
// restores the text. Empty text (and an error report) for characters beyond one byte.
QString Encrypt(const QString &text, const QString &key);
// The installation's scrambling key: PwdKey of [PARAM] in IniFile, or the built-in default.
QString EncryptKey();

// True only in a development build (-DZHQ_DEV_IDE=ON).
bool ChkDevIDE();

// The connection text with the password part appended as stored passwords are.
// Nothing is appended when the text already holds "Password=" in any case. A password with
// ";", a leading quote or brace or outer blanks is quoted, so it cannot end early or add entries.
QString AppendPassword(const QString &connText, const QString &password);
