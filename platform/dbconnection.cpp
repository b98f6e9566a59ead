#include "dbconnection.h"
#include "recordset.h"
#include "zhqerror.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <atomic>
#include <optional>

namespace {

// ADO's own numbers, so that error boxes read as the store's support people know them.
constexpr int kProviderNotFound = 3706;
constexpr int kObjectClosed = 3704;
constexpr int kProviderError = -2147467259;  // 0x80004005

struct Entry
{
    QString key;
    QString value;
    qsizetype valueStart = 0;  // span of the value as written (quotes included)
    qsizetype valueEnd = 0;
};

QList<Entry> parseEntries(const QString &text)
{
    QList<Entry> out;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        while (i < n && (text[i] == u';' || text[i].isSpace()))
            ++i;
        if (i >= n)
            break;
        const qsizetype keyStart = i;
        while (i < n && text[i] != u'=' && text[i] != u';')
            ++i;
        Entry e;
        e.key = text.mid(keyStart, i - keyStart).trimmed();
        if (i >= n || text[i] == u';') {
            e.valueStart = e.valueEnd = i;
            out.append(e);
            continue;
        }
        ++i;  // '='
        while (i < n && text[i] == u' ')
            ++i;
        e.valueStart = i;
        if (i < n && (text[i] == u'"' || text[i] == u'\'')) {
            const QChar q = text[i++];
            QString v;
            while (i < n) {
                if (text[i] == q) {
                    if (i + 1 < n && text[i + 1] == q) {
                        v += q;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                v += text[i++];
            }
            e.value = v;
            e.valueEnd = i;
            while (i < n && text[i] != u';')
                ++i;
        } else {
            while (i < n && text[i] != u';')
                ++i;
            qsizetype end = i;
            while (end > e.valueStart && text[end - 1].isSpace())
                --end;
            e.value = text.mid(e.valueStart, end - e.valueStart);
            e.valueEnd = end;
        }
        out.append(e);
    }
    return out;
}

QString normKey(const QString &key)
{
    return key.simplified().toLower();
}

bool isPasswordKey(const QString &key)
{
    const QString k = normKey(key);
    return k == u"pwd" || k.endsWith(u"password");
}

QString entryValue(const QList<Entry> &entries, std::initializer_list<const char16_t *> names)
{
    for (const char16_t *name : names)
        for (const auto &e : entries)
            if (normKey(e.key) == QStringView(name))
                return e.value;
    return {};
}

// ODBC values holding separators go in braces.
QString odbcValue(const QString &v)
{
    if (v.contains(u';') || v.startsWith(u'{') || v.contains(u'='))
        return u'{' + QString(v).replace(u"}"_qs, u"}}"_qs) + u'}';
    return v;
}

bool isSqliteFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(16);
    return head.isEmpty() || head == QByteArray("SQLite format 3\0", 16);
}

ZhqError sqlError(const QSqlError &err, const QString &fallback)
{
    const QString code = err.nativeErrorCode();
    bool numeric = false;
    const int number = code.toInt(&numeric);
    QString text = err.text().trimmed();
    if (text.isEmpty())
        text = fallback;
    if (!code.isEmpty() && !numeric)
        text += QStringLiteral(" [%1]").arg(code);
    return ZhqError(numeric && number != 0 ? number : kProviderError, text);
}

std::atomic<int> g_serial{0};

} // namespace

struct DbConnection::Impl
{
    QString name = QStringLiteral("zhq-db-%1").arg(++g_serial);
    QString connText;
    QList<Entry> entries;
    QString provider;
    QString driver;
    bool open = false;
    QStringList *trace = nullptr;
    bool dryRun = false;

    QSqlDatabase db() const { return QSqlDatabase::database(name, false); }
    void requireOpen() const
    {
        if (!open)
            throw ZhqError(kObjectClosed, QStringLiteral("連線已關閉, 不允許此操作"));
    }
    void record(const QString &sql)
    {
        if (trace)
            trace->append(sql);
    }
};

DbConnection::DbConnection() : d(std::make_unique<Impl>()) {}

DbConnection::~DbConnection()
{
    close();
    if (QSqlDatabase::contains(d->name))
        QSqlDatabase::removeDatabase(d->name);
}

QList<QPair<QString, QString>> DbConnection::parse(const QString &connText)
{
    QList<QPair<QString, QString>> out;
    for (const auto &e : parseEntries(connText))
        out.append({e.key, e.value});
    return out;
}

void DbConnection::open(const QString &connText, int connectTimeoutSec, int commandTimeoutSec)
{
    close();
    d->connText = connText;
    d->entries = parseEntries(connText);
    d->provider = entryValue(d->entries, {u"provider"});
    if (d->provider.isEmpty())
        d->provider = QStringLiteral("MSDASQL");  // ADO's default provider
    d->driver.clear();

    const QString prov = d->provider.toLower();
    const QString source = entryValue(d->entries, {u"data source", u"server", u"host"});
    const QString catalog = entryValue(d->entries, {u"initial catalog", u"database"});
    const QString user = entryValue(d->entries, {u"user id", u"uid", u"user", u"user name"});
    const QString password = entryValue(d->entries, {u"password", u"pwd"});

    QString odbcText;
    QString sqlitePath;
    std::optional<ZhqError> refusal;  // a dry run still takes the text, so its SQL can be checked
    if (prov.startsWith(u"sqlite")) {
        d->driver = QStringLiteral("QSQLITE");
        sqlitePath = source;
    } else if (prov.contains(u"postgresql")) {
        d->driver = QStringLiteral("QPSQL");
    } else if (prov.startsWith(u"microsoft.jet.oledb") || prov.startsWith(u"microsoft.ace.oledb")) {
        d->driver = QStringLiteral("QSQLITE");
        sqlitePath = source;
    } else if (prov.startsWith(u"msdasql")) {
        d->driver = QStringLiteral("QODBC");
        QStringList parts;
        for (const auto &e : std::as_const(d->entries))
            if (normKey(e.key) != u"provider")
                parts << e.key + u'=' + odbcValue(e.value);
        odbcText = parts.join(u';');
    } else if (prov.startsWith(u"sqloledb") || prov.startsWith(u"sqlncli") || prov.startsWith(u"msoledbsql")) {
        d->driver = QStringLiteral("QODBC");
        QString host = source, port;
        if (const auto comma = host.indexOf(u','); comma >= 0) {
            port = host.mid(comma + 1).trimmed();
            host = host.left(comma).trimmed();
        }
        QStringList parts{QStringLiteral("DRIVER={FreeTDS}"), u"SERVER="_qs + odbcValue(host)};
        if (!port.isEmpty())
            parts << u"PORT="_qs + port;
        if (!catalog.isEmpty())
            parts << u"DATABASE="_qs + odbcValue(catalog);
        parts << u"UID="_qs + odbcValue(user) << u"PWD="_qs + odbcValue(password)
              << QStringLiteral("TDS_Version=7.4") << QStringLiteral("ClientCharset=UTF-8");
        odbcText = parts.join(u';');
    } else if (prov.startsWith(u"msdaora")) {
        refusal = ZhqError(kProviderNotFound,
                           QStringLiteral("找不到提供者 %1: 此系統沒有 Oracle 用戶端, 無法開啟 Oracle 資料庫").arg(d->provider));
    } else {
        refusal = ZhqError(kProviderNotFound, QStringLiteral("找不到提供者 %1, 可能未正確安裝").arg(d->provider));
    }

    if (d->dryRun) {
        d->open = true;
        return;
    }
    if (refusal)
        throw *refusal;

    if (!sqlitePath.isEmpty() || d->driver == u"QSQLITE") {
        if (sqlitePath.isEmpty())
            throw ZhqError(kProviderError, QStringLiteral("連線字串沒有 Data Source"));
        if (sqlitePath != u":memory:") {
            if (!QFile::exists(sqlitePath))
                throw ZhqError(kProviderError, QStringLiteral("找不到資料庫檔案 '%1'").arg(sqlitePath));
            if (!isSqliteFile(sqlitePath))
                throw ZhqError(kProviderError,
                               QStringLiteral("'%1' 是 Access 檔案, 此系統只能唯讀讀取, 無法作為門市資料庫").arg(sqlitePath));
        }
    }

    if (!QSqlDatabase::isDriverAvailable(d->driver))
        throw ZhqError(kProviderNotFound, QStringLiteral("找不到資料庫驅動程式 %1").arg(d->driver));

    {
        QSqlDatabase db = QSqlDatabase::contains(d->name) ? QSqlDatabase::database(d->name, false)
                                                          : QSqlDatabase::addDatabase(d->driver, d->name);
        const int connectTimeout = std::max(0, connectTimeoutSec);
        if (d->driver == u"QSQLITE") {
            const int busySec = commandTimeoutSec > 0 ? commandTimeoutSec : connectTimeout;
            db.setDatabaseName(sqlitePath);
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busySec * 1000));
        } else if (d->driver == u"QPSQL") {
            QString host = source;
            int port = -1;
            if (const auto colon = host.lastIndexOf(u':'); colon > 0 && !host.contains(u']')) {
                bool ok = false;
                port = host.mid(colon + 1).toInt(&ok);
                if (!ok)
                    port = -1;
                host = host.left(colon);
            }
            const QString portEntry = entryValue(d->entries, {u"port"});
            if (!portEntry.isEmpty())
                port = portEntry.toInt();
            db.setHostName(host);
            db.setPort(port);
            db.setDatabaseName(catalog);
            db.setUserName(user);
            db.setPassword(password);
            // libpq takes at least 2 seconds; 0 would wait for ever.
            if (connectTimeout > 0)
                db.setConnectOptions(QStringLiteral("connect_timeout=%1").arg(std::max(2, connectTimeout)));
        } else {
            db.setDatabaseName(odbcText);
            if (connectTimeout > 0)
                db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%1")
                                         .arg(connectTimeout));
        }
        if (!db.open()) {
            const QSqlError err = db.lastError();
            db.close();
            throw sqlError(err, QStringLiteral("無法開啟資料庫連線"));
        }
        if (d->driver == u"QPSQL" && commandTimeoutSec > 0) {
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("SET statement_timeout = %1").arg(qint64(commandTimeoutSec) * 1000))) {
                const QSqlError err = q.lastError();
                db.close();
                throw sqlError(err, QStringLiteral("無法設定指令逾時"));
            }
        }
    }
    d->open = true;
}

void DbConnection::close()
{
    if (QSqlDatabase::contains(d->name)) {
        QSqlDatabase db = QSqlDatabase::database(d->name, false);
        db.close();
    }
    d->open = false;
}

bool DbConnection::isOpen() const
{
    return d->open;
}

const QString &DbConnection::connectionString() const
{
    return d->connText;
}

QString DbConnection::provider() const
{
    return d->provider;
}

QString DbConnection::property(const QString &name) const
{
    const QString want = normKey(name);
    for (const auto &e : std::as_const(d->entries))
        if (normKey(e.key) == want)
            return e.value;
    return {};
}

QString DbConnection::driverName() const
{
    return d->driver;
}

int DbConnection::execute(const QString &sql)
{
    d->requireOpen();
    d->record(sql);
    if (d->dryRun)
        return 0;
    QSqlQuery q(d->db());
    if (!q.exec(sql))
        throw sqlError(q.lastError(), QStringLiteral("SQL 指令執行失敗"));
    return q.numRowsAffected();
}

static Recordset readAll(QSqlQuery &q)
{
    QStringList fields;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i)
        fields << rec.fieldName(i);
    QList<QVariantList> rows;
    while (q.next()) {
        QVariantList row;
        row.reserve(fields.size());
        for (int i = 0; i < fields.size(); ++i)
            row << q.value(i);
        rows.append(std::move(row));
    }
    return Recordset(fields, rows);
}

Recordset DbConnection::query(const QString &sql)
{
    d->requireOpen();
    d->record(sql);
    if (d->dryRun)
        return {};
    QSqlQuery q(d->db());
    q.setForwardOnly(true);
    if (!q.exec(sql))
        throw sqlError(q.lastError(), QStringLiteral("SQL 查詢執行失敗"));
    return readAll(q);
}

Recordset DbConnection::queryWithParam(const QString &sql, const QString &param)
{
    d->requireOpen();
    d->record(sql);
    if (d->dryRun)
        return {};
    QSqlQuery q(d->db());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw sqlError(q.lastError(), QStringLiteral("SQL 指令準備失敗"));
    q.addBindValue(param);
    if (!q.exec())
        throw sqlError(q.lastError(), QStringLiteral("SQL 查詢執行失敗"));
    return readAll(q);
}

void DbConnection::beginTransaction()
{
    d->requireOpen();
    if (d->dryRun)
        return;
    QSqlDatabase db = d->db();
    if (!db.transaction())
        throw sqlError(db.lastError(), QStringLiteral("無法開始交易"));
}

void DbConnection::commit()
{
    d->requireOpen();
    if (d->dryRun)
        return;
    QSqlDatabase db = d->db();
    if (!db.commit())
        throw sqlError(db.lastError(), QStringLiteral("無法認可交易"));
}

void DbConnection::rollback()
{
    d->requireOpen();
    if (d->dryRun)
        return;
    QSqlDatabase db = d->db();
    if (!db.rollback())
        throw sqlError(db.lastError(), QStringLiteral("無法回復交易"));
}

QSqlDatabase DbConnection::database() const
{
    return d->db();
}

void DbConnection::setTrace(QStringList *trace, bool dryRun)
{
    d->trace = trace;
    d->dryRun = trace && dryRun;
}

QString MaskConnStr(const QString &connText)
{
    QString out = connText;
    const auto entries = parseEntries(connText);
    // Right to left, so earlier spans stay valid.
    for (auto it = entries.crbegin(); it != entries.crend(); ++it)
        if (isPasswordKey(it->key) && it->valueEnd > it->valueStart)
            out.replace(it->valueStart, it->valueEnd - it->valueStart, QStringLiteral("****"));
    return out;
}
