#include "dbconnection.h"
#include "dialect.h"
#include "recordset.h"
#include "zhqerror.h"

#include "mdbreader.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <atomic>
#include <functional>
#include <optional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <utility>

namespace {


struct Entry
{
    QString key;
    QString value;
    qsizetype valueStart = 0;  // span of the value as written (quotes included)
    qsizetype valueEnd = 0;
    bool braced = false;       // written as ODBC writes it: {value}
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
        if (i < n && (text[i] == u'"' || text[i] == u'\'' || text[i] == u'{')) {
            // ODBC's braces quote like ADO's quotes, "}}" standing for "}".
            e.braced = text[i] == u'{';
            const QChar q = e.braced ? QChar(u'}') : text[i];
            ++i;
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
    return k == u"pwd" || k.contains(u"password");
}

// Connection texts inside values are read this deep; "a=a=a=..." would otherwise recurse once
// per entry. Deeper, a value that may hold a password entry is masked whole.
constexpr int kMaxDepth = 4;

bool mayHoldPassword(const QString &value)
{
    return value.contains(u'=')
           && (value.contains(u"pwd", Qt::CaseInsensitive) || value.contains(u"password", Qt::CaseInsensitive));
}

// A value may hold a connection text of its own (Extended Properties="DSN=..;PWD=.."):
// passwords are masked at every depth, and a changed inner text is quoted again as written.
QString maskText(const QString &text, int depth)
{
    QString out = text;
    const auto entries = parseEntries(text);
    // Right to left, so earlier spans stay valid.
    for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
        if (it->valueEnd <= it->valueStart)
            continue;
        QString masked;
        if (isPasswordKey(it->key) || (depth >= kMaxDepth && mayHoldPassword(it->value))) {
            masked = QStringLiteral("****");
        } else if (depth < kMaxDepth && it->value.contains(u'=')) {
            const QString inner = maskText(it->value, depth + 1);
            if (inner == it->value)
                continue;
            const QChar open = text[it->valueStart];
            if (open == u'{')
                masked = u'{' + QString(inner).replace(u"}"_qs, u"}}"_qs) + u'}';
            else if (open == u'"' || open == u'\'')
                masked = open + QString(inner).replace(open, QString(2, open)) + open;
            else
                masked = inner;
        } else {
            continue;
        }
        out.replace(it->valueStart, it->valueEnd - it->valueStart, masked);
    }
    return out;
}

void collectPasswords(const QString &text, int depth, QStringList &out)
{
    for (const auto &e : parseEntries(text)) {
        if (isPasswordKey(e.key) || (depth >= kMaxDepth && mayHoldPassword(e.value)))
            out << e.value;
        else if (depth < kMaxDepth && e.value.contains(u'='))
            collectPasswords(e.value, depth + 1, out);
    }
}

// A driver may echo what it was given; no password leaves in an error text. Passwords of one or
// two characters would mask half the text and tell nothing.
ZhqError withoutPasswords(const ZhqError &err, const QString &connText)
{
    QStringList passwords;
    collectPasswords(connText, 0, passwords);
    QString text = err.description();
    for (const QString &pw : std::as_const(passwords))
        if (pw.size() >= 3)
            text.replace(pw, QStringLiteral("****"));
    return text == err.description() ? err : ZhqError(err.number(), text);
}

QString entryValue(const QList<Entry> &entries, std::initializer_list<const char16_t *> names)
{
    for (const char16_t *name : names)
        for (const auto &e : entries)
            if (normKey(e.key) == QStringView(name))
                return e.value;
    return {};
}

// ODBC values holding separators go in braces, as do values written in braces: braced once.
QString odbcValue(const QString &v, bool braced = false)
{
    if (braced || v.contains(u';') || v.startsWith(u'{') || v.contains(u'=') || v != v.trimmed())
        return u'{' + QString(v).replace(u"}"_qs, u"}}"_qs) + u'}';
    return v;
}

// The ODBC text of an MSDASQL connection: ADO's own keys dropped or renamed to ODBC's, the
// provider string (Extended Properties) unpacked in place. A key given twice keeps its first
// value, as ODBC drivers read it.
QString odbcTextOf(const QList<Entry> &entries)
{
    static const QStringList adoOnly = {u"provider"_qs, u"persist security info"_qs, u"ole db services"_qs,
                                        u"prompt"_qs, u"mode"_qs, u"connect timeout"_qs};
    static const QList<QPair<QString, QString>> renamed = {{u"user id"_qs, u"UID"_qs},
                                                           {u"password"_qs, u"PWD"_qs},
                                                           {u"data source"_qs, u"DSN"_qs},
                                                           {u"initial catalog"_qs, u"DATABASE"_qs}};
    QStringList parts;
    QStringList seen;
    std::function<void(const QList<Entry> &, bool)> add = [&](const QList<Entry> &list, bool nested) {
        for (const auto &e : list) {
            const QString k = normKey(e.key);
            if (k.isEmpty() || adoOnly.contains(k))
                continue;
            if (k == u"extended properties" && !nested) {
                add(parseEntries(e.value), true);
                continue;
            }
            QString key = e.key.trimmed();
            for (const auto &[ado, odbc] : renamed)
                if (k == ado)
                    key = odbc;
            if (seen.contains(key.toUpper()))
                continue;
            seen << key.toUpper();
            parts << key + u'=' + odbcValue(e.value, e.braced);
        }
    };
    add(entries, false);
    return parts.join(u';');
}

// What a store's Data Source is when it is no SQLite file, in the words of the refusal.
QString notSqliteReason(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return QStringLiteral("'%1' 是資料夾, 不是資料庫檔案").arg(path);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("無法讀取資料庫檔案 '%1', 請檢查檔案權限").arg(path);
    if (MdbReader::looksLikeAccess(path))
        return QStringLiteral("'%1' 是 Access 檔案, 此系統只能唯讀讀取, 無法作為門市資料庫").arg(path);
    return QStringLiteral("'%1' 不是 SQLite 資料庫檔案, 無法作為門市資料庫").arg(path);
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
    return ZhqError(numeric && number != 0 ? number : ErrNo::ProviderError, text);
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
    QString odbcText;
    // The SQLite file as opened: a file removed or put in its place while the program runs
    // must not take writes meant for the store's database.
    QString sqlitePath;
    std::optional<std::pair<dev_t, ino_t>> sqliteIdentity;
    bool inTransaction = false;
    int connectTimeoutSec = 9;
    int commandTimeoutSec = 0;
    DbConnection *self = nullptr;

    QSqlDatabase db() const { return QSqlDatabase::database(name, false); }
    void requireOpen() const
    {
        if (!open)
            throw ZhqError(ErrNo::ObjectClosed, QStringLiteral("連線已關閉, 不允許此操作"));
    }
    void requireSameFile() const
    {
        if (!sqliteIdentity)
            return;
        struct stat now;
        if (::stat(QFile::encodeName(sqlitePath).constData(), &now) != 0)
            throw ZhqError(ErrNo::ProviderError, QStringLiteral("資料庫檔案 '%1' 已不存在, 請重新啟動程式").arg(sqlitePath));
        if (now.st_dev != sqliteIdentity->first || now.st_ino != sqliteIdentity->second)
            throw ZhqError(ErrNo::ProviderError,
                           QStringLiteral("資料庫檔案 '%1' 已被其他檔案取代, 請重新啟動程式").arg(sqlitePath));
    }
    // Runs a query forward-only, ready for its first row; none in a dry run. prepare binds
    // the query's values before it runs. A query on a session the server has ended runs once
    // more on a new one: it read nothing, so nothing is lost.
    std::optional<QSqlQuery> select(const QString &sql, const std::function<bool(QSqlQuery &)> &prepare = {})
    {
        requireOpen();
        record(sql);
        if (dryRun)
            return std::nullopt;
        ZhqError failure(0, QString());
        const auto run = [&]() -> std::optional<QSqlQuery> {
            QSqlQuery q(db());
            q.setForwardOnly(true);
            if (prepare && !prepare(q)) {
                failure = sqlError(q.lastError(), QStringLiteral("SQL 指令準備失敗"));
                return std::nullopt;
            }
            if (!(prepare ? q.exec() : q.exec(sql))) {
                failure = sqlError(q.lastError(), QStringLiteral("SQL 查詢執行失敗"));
                return std::nullopt;
            }
            return q;
        };
        if (std::optional<QSqlQuery> q = run())
            return q;
        const ZhqError first = failure;
        if (!self->reopenEndedSession())
            throw first;
        if (std::optional<QSqlQuery> q = run())
            return q;
        throw failure;
    }
    void record(const QString &sql)
    {
        if (trace)
            trace->append(sql);
    }
};

DbConnection::DbConnection() : d(std::make_unique<Impl>())
{
    d->self = this;
}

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
    d->connectTimeoutSec = connectTimeoutSec;
    d->commandTimeoutSec = commandTimeoutSec;
    d->entries = parseEntries(connText);
    d->provider = entryValue(d->entries, {u"provider"});
    if (d->provider.isEmpty())
        d->provider = QStringLiteral("MSDASQL");  // ADO's default provider
    d->driver.clear();
    d->odbcText.clear();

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
        odbcText = odbcTextOf(d->entries);
    } else if (prov.startsWith(u"sqloledb") || prov.startsWith(u"sqlncli") || prov.startsWith(u"msoledbsql")) {
        d->driver = QStringLiteral("QODBC");
        QString host = source, port;
        if (const auto comma = host.indexOf(u','); comma >= 0) {
            port = host.mid(comma + 1).trimmed();
            host = host.left(comma).trimmed();
        }
        // Anything but digits after the comma would add entries of its own to the ODBC text.
        static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
        if (!port.isEmpty() && !digits.match(port).hasMatch())
            refusal = ZhqError(ErrNo::ProviderError, QStringLiteral("連線字串的 Data Source 連接埠不是數字, 無法連線"));
        QStringList parts{QStringLiteral("DRIVER={FreeTDS}"), u"SERVER="_qs + odbcValue(host)};
        if (!port.isEmpty() && !refusal)
            parts << u"PORT="_qs + port;
        if (!catalog.isEmpty())
            parts << u"DATABASE="_qs + odbcValue(catalog);
        parts << u"UID="_qs + odbcValue(user) << u"PWD="_qs + odbcValue(password)
              << QStringLiteral("TDS_Version=7.4") << QStringLiteral("ClientCharset=UTF-8");
        odbcText = parts.join(u';');
    } else if (prov.startsWith(u"msdaora")) {
        refusal = ZhqError(ErrNo::ProviderNotFound,
                           QStringLiteral("找不到提供者 %1: 此系統沒有 Oracle 用戶端, 無法開啟 Oracle 資料庫").arg(d->provider));
    } else {
        refusal = ZhqError(ErrNo::ProviderNotFound, QStringLiteral("找不到提供者 %1, 可能未正確安裝").arg(d->provider));
    }

    if (d->dryRun) {
        if (!refusal)
            d->odbcText = odbcText;
        d->open = true;
        return;
    }
    if (refusal)
        throw *refusal;

    if (!sqlitePath.isEmpty() || d->driver == u"QSQLITE") {
        if (sqlitePath.isEmpty())
            throw ZhqError(ErrNo::ProviderError, QStringLiteral("連線字串沒有 Data Source"));
        if (sqlitePath != u":memory:") {
            if (!QFile::exists(sqlitePath))
                throw ZhqError(ErrNo::ProviderError, QStringLiteral("找不到資料庫檔案 '%1'").arg(sqlitePath));
            if (!isSqliteFile(sqlitePath))
                throw ZhqError(ErrNo::ProviderError, notSqliteReason(sqlitePath));
        }
    }

    if (!QSqlDatabase::isDriverAvailable(d->driver))
        throw ZhqError(ErrNo::ProviderNotFound, QStringLiteral("找不到資料庫驅動程式 %1").arg(d->driver));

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
            QStringList options;
            // libpq takes at least 2 seconds; 0 would wait for ever.
            if (connectTimeout > 0)
                options << QStringLiteral("connect_timeout=%1").arg(std::max(2, connectTimeout));
            // A link that dies while a statement waits for its answer must fail that statement,
            // not hold the window for ever: idle probes after 10 s, and unanswered data or
            // probes end the connection after 30 s.
            options << QStringLiteral("keepalives=1") << QStringLiteral("keepalives_idle=10")
                    << QStringLiteral("keepalives_interval=5") << QStringLiteral("keepalives_count=3")
                    << QStringLiteral("tcp_user_timeout=30000");
            db.setConnectOptions(options.join(u';'));
        } else {
            db.setDatabaseName(odbcText);
            if (connectTimeout > 0)
                db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%1")
                                         .arg(connectTimeout));
        }
        d->odbcText = odbcText;
        d->sqlitePath = sqlitePath;
        d->sqliteIdentity.reset();
        struct stat opened;
        if (d->driver == u"QSQLITE" && sqlitePath != u":memory:"
            && ::stat(QFile::encodeName(sqlitePath).constData(), &opened) == 0)
            d->sqliteIdentity = std::pair(opened.st_dev, opened.st_ino);
        if (!db.open()) {
            const QSqlError err = db.lastError();
            db.close();
            throw withoutPasswords(sqlError(err, QStringLiteral("無法開啟資料庫連線")), connText);
        }
        // Also an ODBC source that is a PostgreSQL server.
        if (db.driver()->dbmsType() == QSqlDriver::PostgreSQL) {
            // QuotStr doubles quotes only: with the server's old setting a backslash would escape
            // the closing quote, and a note could end its literal and run SQL of its own.
            QStringList settings{QStringLiteral("SET standard_conforming_strings = on")};
            if (d->driver == u"QPSQL" && commandTimeoutSec > 0)
                settings << QStringLiteral("SET statement_timeout = %1").arg(qint64(commandTimeoutSec) * 1000);
            for (const QString &sql : std::as_const(settings)) {
                QSqlQuery q(db);
                if (!q.exec(sql)) {
                    const QSqlError err = q.lastError();
                    db.close();
                    throw sqlError(err, QStringLiteral("無法設定連線參數"));
                }
            }
            // The planner misjudges the sheet's join on a trimmed name by orders of magnitude,
            // and on a few thousand materials a JIT compile of a second or more follows; no
            // query here runs long enough to win it back. Servers before 11 have no JIT, and a
            // server that only speaks the protocol may refuse this: it is speed, not a must.
            QSqlQuery(db).exec(QStringLiteral("SELECT set_config('jit', 'off', false) "
                                              "WHERE current_setting('server_version_num')::int >= 110000"));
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
    d->inTransaction = false;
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

const Dialect &DbConnection::dialect() const
{
    return Dialect::forKey(Dialect::keyOf(*this));
}

QString DbConnection::driverName() const
{
    return d->driver;
}

QString DbConnection::odbcText() const
{
    return d->odbcText;
}

int DbConnection::execute(const QString &sql)
{
    d->requireOpen();
    d->record(sql);
    if (d->dryRun)
        return 0;
    if (!d->inTransaction)
        d->requireSameFile();
    QSqlQuery q(d->db());
    if (!q.exec(sql))
        throw sqlError(q.lastError(), QStringLiteral("SQL 指令執行失敗"));
    return q.numRowsAffected();
}

// A column's type from the declared type: QSQLITE types only INTEGER, REAL-like, BLOB and
// BOOLEAN and hands DATE/DATETIME/TIME (and NUMERIC with a size) over as text.
static QMetaType declaredType(const char *declared, QMetaType driverType)
{
    const QByteArray t = QByteArray(declared ? declared : "").toUpper();
    if (t.contains("DATE") || t.contains("TIME"))
        return QMetaType(QMetaType::QDateTime);
    if (t.startsWith("NUMERIC") || t.startsWith("DECIMAL") || t.startsWith("MONEY") || t.startsWith("CURRENCY"))
        return QMetaType(QMetaType::Double);
    if (t.contains("INT"))
        return QMetaType(QMetaType::LongLong);
    return driverType;
}

static QList<QMetaType> fieldTypes(const QSqlQuery &q, const QSqlRecord &rec)
{
    QList<QMetaType> types;
    const QVariant handle = q.result() ? q.result()->handle() : QVariant();
    sqlite3_stmt *stmt = nullptr;
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3_stmt*") == 0)
        stmt = *static_cast<sqlite3_stmt *const *>(handle.constData());
    for (int i = 0; i < rec.count(); ++i) {
        QMetaType type = rec.field(i).metaType();
        if (type.id() == QMetaType::QDate || type.id() == QMetaType::QTime)
            type = QMetaType(QMetaType::QDateTime);
        if (stmt)
            type = declaredType(sqlite3_column_decltype(stmt, i), type);
        types << type;
    }
    return types;
}

// A row that could not be read ends next() like the last one does: the rows so far are not
// the whole result.
static void requireWholeResult(const QSqlQuery &q)
{
    if (q.lastError().isValid())
        throw sqlError(q.lastError(), QStringLiteral("SQL 查詢執行失敗"));
}

static Recordset readAll(QSqlQuery &q)
{
    QStringList fields;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i)
        fields << rec.fieldName(i);
    const QList<QMetaType> types = fieldTypes(q, rec);
    QList<QVariantList> rows;
    while (q.next()) {
        QVariantList row;
        row.reserve(fields.size());
        for (int i = 0; i < fields.size(); ++i)
            row << q.value(i);
        rows.append(std::move(row));
    }
    requireWholeResult(q);
    Recordset rst(fields, rows);
    rst.setFieldTypes(types);
    return rst;
}

Recordset DbConnection::query(const QString &sql)
{
    std::optional<QSqlQuery> q = d->select(sql);
    return q ? readAll(*q) : Recordset();
}

void DbConnection::queryEach(const QString &sql, const std::function<void(const QSqlQuery &)> &row)
{
    std::optional<QSqlQuery> q = d->select(sql);
    if (!q)
        return;
    while (q->next())
        row(*q);
    requireWholeResult(*q);
}

Recordset DbConnection::queryWithParam(const QString &sql, const QString &param)
{
    std::optional<QSqlQuery> q = d->select(sql, [&](QSqlQuery &query) {
        if (!query.prepare(sql))
            return false;
        query.addBindValue(param);
        return true;
    });
    return q ? readAll(*q) : Recordset();
}

void DbConnection::beginTransaction()
{
    d->requireOpen();
    if (d->dryRun)
        return;
    d->requireSameFile();
    QSqlDatabase db = d->db();
    if (!db.transaction()) {
        const ZhqError failure = sqlError(db.lastError(), QStringLiteral("無法開始交易"));
        if (!reopenEndedSession())
            throw failure;
        db = d->db();
        if (!db.transaction())
            throw sqlError(db.lastError(), QStringLiteral("無法開始交易"));
    }
    d->inTransaction = true;
}

bool DbConnection::reopenEndedSession()
{
    // No transaction of ours is open, so nothing is lost by going on over a new session. A
    // session that still answers failed for another reason, which stands.
    if (d->driver != u"QPSQL" || d->inTransaction || d->dryRun || QSqlQuery(d->db()).exec(QStringLiteral("SELECT 1")))
        return false;
    try {
        open(d->connText, d->connectTimeoutSec, d->commandTimeoutSec);
    } catch (const ZhqError &) {
        // Still the program's connection: the next statement tries again.
        d->open = true;
        return false;
    }
    return true;
}

void DbConnection::commit()
{
    d->requireOpen();
    if (d->dryRun)
        return;
    QSqlDatabase db = d->db();
    // The file may have gone while the statements ran: they stay uncommitted, for the
    // caller's rollback.
    d->requireSameFile();
    d->inTransaction = false;
    if (!db.commit())
        throw sqlError(db.lastError(), QStringLiteral("無法認可交易"));
}

void DbConnection::rollback()
{
    d->requireOpen();
    if (d->dryRun)
        return;
    d->inTransaction = false;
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

bool isSqliteFile(const QString &path)
{
    QFile f(path);
    if (QFileInfo(path).isDir() || !f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(16);
    return head.isEmpty() || head == QByteArray("SQLite format 3\0", 16);
}

QString MaskConnStr(const QString &connText)
{
    return maskText(connText, 0);
}
