/*
 * Builds a new store database for a test and installs it as the store connection of the shared
 * Station. A backend name becomes a connection text, then an open connection, on which the schema
 * scripts run before the dialect is set. Failures on that path are logged and thrown as
 * StoreDb::Failure, while the script runner itself answers with false and a reason.
 */
#include "support/storedb.h"

#include <QFile>

#include "database/basadodb.h"
#include "database/sqlscript.h"
#include "platform/dbconnection.h"
#include "station/station.h"

namespace {
bool isPg(const QString &backend)
{
    return backend == QLatin1String("pg") || backend == QLatin1String("postgresql");
}

// The test framework reports an exception without its text: the reason goes to the log first.
[[noreturn]] void fail(const QString &why)
{
    qWarning("StoreDb: %s", qUtf8Printable(why));
    throw StoreDb::Failure(why.toStdString());
}
}

bool StoreDb::runSqlFile(DbConnection &conn, const QString &name, QString *error)
{
    try {
        SqlScript::run(conn, SqlScript::readFile(QStringLiteral(ZHQ_SOURCE_DIR "/sql/") + name));
        return true;
    } catch (const std::exception &e) {
        if (error)
            *error = QStringLiteral("sql/%1: %2").arg(name, QString::fromUtf8(e.what()));
        return false;
    }
}

QString StoreDb::create(const QString &backend)
{
    if (!m_dir.isValid())
        fail(QStringLiteral("no temporary folder: ") + m_dir.errorString());
    // Counts up on every call, even one that fails later, so one StoreDb never repeats a name:
    // store1, then store2.
    const QString name = QStringLiteral("store%1").arg(++m_serial);
    if (isPg(backend)) {
        PgServer *pg = PgServer::require();
        if (!pg)
            fail(QStringLiteral("no PostgreSQL server"));
        const QString text = pg->createDatabase(name);
        if (text.isEmpty())
            fail(QStringLiteral("cannot create PostgreSQL database %1: %2").arg(name, pg->error()));
        return text;
    }
    // Still empty only on the last branch, where fail() throws, so the text below always names a
    // provider.
    QString provider;
    if (backend == QLatin1String("sqlite"))
        provider = QStringLiteral("SQLite");
    else if (backend == QLatin1String("jet"))
        provider = QStringLiteral("Microsoft.Jet.OLEDB.4.0");
    else
        fail(QStringLiteral("unknown store backend: ") + backend);
    const QString file = m_dir.filePath(name + QStringLiteral(".db"));
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly))
        fail(QStringLiteral("cannot create %1: %2").arg(file, f.errorString()));
    return QStringLiteral("Provider=%1;Data Source=%2").arg(provider, file);
}

DbConnection &StoreDb::open(const QString &backend, bool withMenu)
{
    const QString text = create(backend);
    Station &s = st();
    s.ErrFile = m_dir.filePath(QStringLiteral("ZHQ701.ERR"));
    s.LogFile = m_dir.filePath(QStringLiteral("ZHQ701.LOG"));
    QFile::remove(s.ErrFile);
    QFile::remove(s.LogFile);
    // Destroys the connection of an earlier open(), so a reference that call returned must not be
    // used after this.
    s.StoreConn = std::make_unique<DbConnection>();
    DbConnection &conn = *s.StoreConn;
    try {
        conn.open(text);
    } catch (const std::exception &e) {
        fail(QStringLiteral("cannot open the store database: ") + QString::fromUtf8(e.what()));
    }
    // "jet" falls to the sqlite scripts, since its file is an SQLite one.
    const QString dialect = isPg(backend) ? QStringLiteral("postgresql") : QStringLiteral("sqlite");
    QString error;
    // The menu script runs only after the store script succeeds, so error holds the reason of the
    // one that failed.
    if (!runSqlFile(conn, QStringLiteral("store.%1.sql").arg(dialect), &error)
        || (withMenu && !runSqlFile(conn, QStringLiteral("menu.%1.sql").arg(dialect), &error)))
        fail(error);
    SetDBType(&conn);
    return conn;
}

bool StoreDb::tryOpen(const QString &backend)
{
    // The server is asked for only for PostgreSQL; other backends go straight to open(), which can
    // still throw.
    if (isPg(backend) && !PgServer::require())
        return false;
    open(backend);
    return true;
}
