#include "platform/connectiontext.h"
#include "platform/dbconnection.h"
#include "platform/dialect.h"
#include "platform/numval.h"
#include "platform/recordset.h"
#include "platform/zhqerror.h"

#include "platform/mdbreader.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <atomic>
#include <cmath>
#include <functional>
#include <optional>
#include <sqlite3.h>
#include <libpq-fe.h>
#include <sys/stat.h>
#include <utility>

namespace {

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
    QList<ConnectionText::Entry> entries;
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
    for (const auto &e : ConnectionText::parse(connText))
        out.append({e.key, e.value});
    return out;
}

void DbConnection::open(const QString &connText, int connectTimeoutSec, int commandTimeoutSec)
{
    close();
    d->connText = connText;
    d->connectTimeoutSec = connectTimeoutSec;
    d->commandTimeoutSec = commandTimeoutSec;
    d->entries = ConnectionText::parse(connText);
    ConnectionText::DriverTarget target = ConnectionText::mapToDriver(connText);
    d->provider = target.provider;
    d->driver = target.driver;
    d->odbcText.clear();
    const QString &odbcText = target.odbcText;
    const QString &sqlitePath = target.sqlitePath;
    const std::optional<ZhqError> &refusal = target.refusal;  // a dry run still takes the text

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
            db.setHostName(target.host);
            db.setPort(target.port);
            db.setDatabaseName(target.database);
            db.setUserName(target.user);
            db.setPassword(target.password);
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
            throw ConnectionText::withoutPasswords(sqlError(err, QStringLiteral("無法開啟資料庫連線")), connText);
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
    const QString want = ConnectionText::normalKey(name);
    for (const auto &e : std::as_const(d->entries))
        if (ConnectionText::normalKey(e.key) == want)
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

// The SQLite statement under a query of the QSQLITE driver (which links the same libsqlite3);
// null for other drivers.
static sqlite3_stmt *sqliteStatement(const QSqlQuery &q)
{
    const QVariant handle = q.result() ? q.result()->handle() : QVariant();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3_stmt*") == 0)
        return *static_cast<sqlite3_stmt *const *>(handle.constData());
    return nullptr;
}

static QList<QMetaType> fieldTypes(const QSqlQuery &q, const QSqlRecord &rec)
{
    QList<QMetaType> types;
    sqlite3_stmt *stmt = sqliteStatement(q);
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

// Whether the database keeps its text as UTF-8: where it keeps UTF-16, a column's UTF-8 is a
// conversion that reads some text otherwise.
static bool keepsUtf8(sqlite3 *db)
{
    sqlite3_stmt *pragma = nullptr;
    bool utf8 = false;
    if (sqlite3_prepare_v2(db, "PRAGMA encoding", -1, &pragma, nullptr) == SQLITE_OK && sqlite3_step(pragma) == SQLITE_ROW)
        utf8 = qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(pragma, 0)), "UTF-8") == 0;
    sqlite3_finalize(pragma);
    return utf8;
}

// The text QSQLITE makes of a column, which is SQLite's UTF-16 form of it. That form costs
// SQLite a conversion into a buffer of its own, so the text is read as Qt's UTF-8 wherever the
// two agree: valid UTF-8 without U+FFFE or U+FFFF, which SQLite turns into U+FFFD, nor a
// leading byte order mark, which Qt drops.
static QString columnText(sqlite3_stmt *stmt, int column, bool keptAsUtf8)
{
    const char *utf8 = keptAsUtf8 ? reinterpret_cast<const char *>(sqlite3_column_text(stmt, column)) : nullptr;
    const QByteArrayView bytes(utf8, utf8 ? sqlite3_column_bytes(stmt, column) : 0);
    if (utf8 && bytes.isValidUtf8() && !bytes.startsWith("\xEF\xBB\xBF") && !bytes.contains("\xEF\xBF\xBE")
        && !bytes.contains("\xEF\xBF\xBF"))
        return QString::fromUtf8(bytes);
    const void *chars = sqlite3_column_text16(stmt, column);
    return QString(static_cast<const QChar *>(chars), sqlite3_column_bytes16(stmt, column) / qsizetype(sizeof(QChar)));
}

void DbConnection::queryRows(const QString &sql, const std::function<void(const RowView &)> &row)
{
    std::optional<QSqlQuery> q = d->select(sql);
    if (!q)
        return;
    RowView view;
    view.m_query = &*q;
    // Other precision policies make QSQLITE read reals differently: those rows go through Qt.
    const QSql::NumericalPrecisionPolicy policy = q->numericalPrecisionPolicy();
    sqlite3_stmt *stmt = policy == QSql::LowPrecisionDouble || policy == QSql::HighPrecision ? sqliteStatement(*q) : nullptr;
    // QSQLITE steps to the first row as it runs the query and hands that row over from its
    // cache, leaving the statement on it: from there the statement is stepped here.
    if (!stmt || !q->next()) {
        while (q->next())
            row(view);
        requireWholeResult(*q);
        return;
    }
    view.m_stmt = stmt;
    view.m_utf8 = keepsUtf8(sqlite3_db_handle(stmt));
    for (;;) {
        row(view);
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW)
            continue;
        if (rc == SQLITE_DONE) {
            sqlite3_reset(stmt);
            return;
        }
        // As QSQLITE fails a row: a generic error's own code comes from the reset.
        const int code = rc == SQLITE_ERROR || rc == SQLITE_CONSTRAINT ? sqlite3_reset(stmt) : rc;
        const QSqlError err(QCoreApplication::translate("QSQLiteResult", "Unable to fetch row"),
                            QString(reinterpret_cast<const QChar *>(sqlite3_errmsg16(sqlite3_db_handle(stmt)))),
                            QSqlError::ConnectionError, QString::number(code));
        throw sqlError(err, QStringLiteral("SQL 查詢執行失敗"));
    }
}

bool RowView::isNull(int column) const
{
    return m_stmt ? sqlite3_column_type(m_stmt, column) == SQLITE_NULL : m_query->isNull(column);
}

QString RowView::text(int column) const
{
    if (!m_stmt) {
        const QVariant v = m_query->value(column);
        return v.isNull() ? QString() : v.toString();
    }
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_NULL:
        return QString();
    case SQLITE_TEXT:
        return columnText(m_stmt, column, m_utf8);
    case SQLITE_INTEGER:
        return QString::number(sqlite3_column_int64(m_stmt, column));
    default:
        return variant(column).toString();
    }
}

double RowView::number(int column) const
{
    if (!m_stmt)
        return NumVal(m_query->value(column));
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_NULL:
        return 0;
    case SQLITE_INTEGER:
        return double(sqlite3_column_int64(m_stmt, column));
    case SQLITE_FLOAT: {
        const double v = sqlite3_column_double(m_stmt, column);
        return std::isfinite(v) ? v : 0;
    }
    default:
        return NumVal(variant(column));
    }
}

bool RowView::sameRaw(int column, QByteArray &last) const
{
    const char *bytes = nullptr;
    int size = 0;
    if (m_stmt) {
        // In the form text() reads first: reading the other would convert the value.
        if (sqlite3_column_type(m_stmt, column) == SQLITE_TEXT && m_utf8) {
            bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
            size = sqlite3_column_bytes(m_stmt, column);
        } else if (sqlite3_column_type(m_stmt, column) == SQLITE_TEXT) {
            bytes = static_cast<const char *>(sqlite3_column_text16(m_stmt, column));
            size = sqlite3_column_bytes16(m_stmt, column);
        }
    } else if (const QSqlResult *result = m_query->result()) {
        // QPSQL makes a QDateTime of each timestamp from its text: the text itself is compared.
        const QVariant handle = result->handle();
        if (qstrcmp(handle.typeName(), "pg_result*") == 0) {
            const PGresult *res = *static_cast<PGresult *const *>(handle.constData());
            // Read forward only, each row comes as a result of its own.
            const int r = !res || PQntuples(res) == 1 ? 0 : m_query->at();
            if (res && r >= 0 && r < PQntuples(res) && !PQgetisnull(res, r, column)) {
                bytes = PQgetvalue(res, r, column);
                size = PQgetlength(res, r, column);
            }
        }
    }
    // Other values are never taken for the same: their reader formats them again.
    if (!bytes) {
        last = QByteArray();
        return false;
    }
    if (!last.isNull() && last.size() == size && memcmp(last.constData(), bytes, size_t(size)) == 0)
        return true;
    last = QByteArray(bytes, size);
    return false;
}

// As QSQLITE makes each value of a row.
QVariant RowView::variant(int column) const
{
    if (!m_stmt)
        return m_query->value(column);
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_BLOB: {
        const void *bytes = sqlite3_column_blob(m_stmt, column);
        return QByteArray(static_cast<const char *>(bytes), sqlite3_column_bytes(m_stmt, column));
    }
    case SQLITE_INTEGER:
        return qlonglong(sqlite3_column_int64(m_stmt, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(m_stmt, column);
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    default:
        return columnText(m_stmt, column, m_utf8);
    }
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
