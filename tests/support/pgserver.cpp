/*
 * Creates a throwaway PostgreSQL cluster and shares it among the tests of one program. The first
 * require() runs init(), which makes the data folder, starts the server and its watchdog, then
 * creates the user and database; later calls return the same object. Commands awaited here go
 * through run(), which leaves the reason for a failure in m_error. Stopping and starting keep the
 * folder and port, so connection texts stay valid.
 */
#include "support/pgserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTest>
#include <unistd.h>

namespace {
const QString kBin = QStringLiteral("/usr/lib/postgresql/15/bin");
std::unique_ptr<PgServer> g_server;
// A failed start is remembered, so later tests fail at once with the same text instead of waiting
// through another attempt.
bool g_failed = false;
QString g_failure;

int freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// Doubles single quotes for an SQL literal: it's becomes 'it''s'.
QString sqlQuoted(const QString &s)
{
    return u'\'' + QString(s).replace(u"'"_qs, u"''"_qs) + u'\'';
}
}

PgServer *PgServer::require()
{
    if (g_server)
        return g_server.get();
    const bool required = qgetenv("ZHQ_REQUIRE_SERVERS") == "1";
    const bool haveBins = QFile::exists(kBin + u"/initdb"_qs) && QFile::exists(kBin + u"/pg_ctl"_qs)
        && QFile::exists(kBin + u"/psql"_qs);
    // initdb and the server refuse to run as root, so a root test program needs runuser to switch
    // to postgres.
    const bool asRoot = ::geteuid() == 0;
    const bool canDrop = !asRoot || QFile::exists(u"/usr/sbin/runuser"_qs) || QFile::exists(u"/sbin/runuser"_qs);
    if (!haveBins || !canDrop) {
        const QString why = haveBins ? u"PostgreSQL tests need runuser to run the server as postgres"_qs
                                     : u"PostgreSQL server binaries not found in "_qs + kBin;
        if (required)
            QTest::qFail(qPrintable(why + u" (ZHQ_REQUIRE_SERVERS=1)"_qs), __FILE__, __LINE__);
        else
            QTest::qSkip(qPrintable(why), __FILE__, __LINE__);
        return nullptr;
    }
    if (g_failed) {
        QTest::qFail(qPrintable(g_failure), __FILE__, __LINE__);
        return nullptr;
    }
    std::unique_ptr<PgServer> server(new PgServer);
    server->m_bin = kBin;
    server->m_asRoot = asRoot;
    if (!server->init()) {
        g_failed = true;
        g_failure = u"PostgreSQL test cluster did not start: "_qs + server->m_error;
        QTest::qFail(qPrintable(g_failure), __FILE__, __LINE__);
        return nullptr;
    }
    g_server = std::move(server);
    return g_server.get();
}

// Fails on a timeout, a crash or a non-zero exit code. asOwner matters only when the tests run as
// root. m_error is written on failure only, so it keeps the last failure even after later
// successes.
bool PgServer::run(const QString &program, const QStringList &args, bool asOwner, int timeoutMs)
{
    QProcess p;
    // postgres cannot read root's working folder.
    p.setWorkingDirectory(QStringLiteral("/tmp"));
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (asOwner && m_asRoot)
        p.start(QStringLiteral("runuser"), QStringList{u"-u"_qs, u"postgres"_qs, u"--"_qs, program} + args);
    else
        p.start(program, args);
    if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished();
        }
        m_error = QFileInfo(program).fileName() + u": "_qs + QString::fromLocal8Bit(p.readAll()).trimmed();
        return false;
    }
    return true;
}

// A host that is a folder path means the Unix socket there, which start() sets up with -k; local
// connections are trusted, so no password is needed. Each call carries one statement, because
// CREATE and DROP DATABASE cannot run inside a transaction block.
bool PgServer::psql(const QString &sql)
{
    return run(m_bin + u"/psql"_qs,
               {u"-X"_qs, u"-q"_qs, u"-v"_qs, u"ON_ERROR_STOP=1"_qs, u"-h"_qs, m_data, u"-p"_qs,
                QString::number(m_port), u"-U"_qs, u"postgres"_qs, u"-d"_qs, u"postgres"_qs, u"-c"_qs, sql},
               false);
}

bool PgServer::init()
{
    if (!m_dir.isValid()) {
        m_error = u"no temporary folder"_qs;
        return false;
    }
    m_data = m_dir.path() + u"/data"_qs;
    if (!QDir().mkpath(m_data)) {
        m_error = u"cannot create "_qs + m_data;
        return false;
    }
    if (m_asRoot) {
        // The server runs as postgres: it must reach and own its folder.
        QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                               | QFileDevice::ExeGroup | QFileDevice::ExeOther);
        if (!run(u"chown"_qs, {u"postgres:postgres"_qs, m_data}, false))
            return false;
    }
    if (!run(m_bin + u"/initdb"_qs,
             {u"-D"_qs, m_data, u"-U"_qs, u"postgres"_qs, u"-E"_qs, u"UTF8"_qs, u"--locale=C"_qs,
              u"--no-sync"_qs, u"--auth-local=trust"_qs, u"--auth-host=scram-sha-256"_qs},
             true, 120000))
        return false;
    m_port = freePort();
    if (!start())
        return false;
    // Started before the first SQL, so a crash during the remaining set-up is covered too.
    startWatchdog();
    // The user comes first, as the database names it as owner.
    return psql(QStringLiteral("CREATE USER %1 PASSWORD %2").arg(user(), sqlQuoted(password())))
        && psql(QStringLiteral("CREATE DATABASE %1 OWNER %2").arg(database(), user()));
}

// A test program that crashes runs no destructors: a small watcher stops the cluster and
// removes its folder once this process is gone.
void PgServer::startWatchdog()
{
    const QString pgCtl = (m_asRoot ? u"runuser -u postgres -- "_qs : QString()) + m_bin + u"/pg_ctl"_qs;
    // kill -0 only asks whether the process exists. After a normal end the folder is already gone,
    // so the pid file test fails and rm has nothing to remove. %3 stays unquoted because it may
    // hold several words, the runuser prefix and pg_ctl.
    const QString script = QStringLiteral("while kill -0 %1 2>/dev/null; do sleep 2; done; cd /tmp; "
                                          "if [ -f '%2/postmaster.pid' ]; then %3 -D '%2' -m immediate -w stop; fi; "
                                          "rm -rf '%4'")
                               .arg(QCoreApplication::applicationPid())
                               .arg(m_data, pgCtl, m_dir.path());
    QProcess watcher;
    watcher.setProgram(u"/bin/sh"_qs);
    watcher.setArguments({u"-c"_qs, script});
    watcher.setWorkingDirectory(u"/tmp"_qs);
    // The watcher outlives this program; with inherited output it would hold the test runner's
    // pipes open.
    watcher.setStandardOutputFile(QProcess::nullDevice());
    watcher.setStandardErrorFile(QProcess::nullDevice());
    watcher.startDetached();
}

bool PgServer::start()
{
    if (m_running)
        return true;
    const QString options = QStringLiteral("-c listen_addresses=127.0.0.1 -p %1 -k %2 -c fsync=off "
                                           "-c shared_buffers=16MB -c max_connections=30")
                                .arg(m_port)
                                .arg(m_data);
    // pg_ctl gives up after 60 seconds, before the 90 seconds of run(), so its own message and the
    // log's tail reach m_error.
    if (!run(m_bin + u"/pg_ctl"_qs,
             {u"-D"_qs, m_data, u"-o"_qs, options, u"-l"_qs, m_data + u"/server.log"_qs, u"-w"_qs, u"-t"_qs,
              u"60"_qs, u"start"_qs},
             true, 90000)) {
        QFile log(m_data + u"/server.log"_qs);
        if (log.open(QIODevice::ReadOnly))
            m_error += u"\n"_qs + QString::fromLocal8Bit(log.readAll().right(2000));
        return false;
    }
    m_running = true;
    return true;
}

bool PgServer::stop()
{
    if (!m_running)
        return true;
    // Fast mode disconnects clients and shuts down in order. On failure m_running stays true, so
    // the destructor tries again.
    if (!run(m_bin + u"/pg_ctl"_qs, {u"-D"_qs, m_data, u"-m"_qs, u"fast"_qs, u"-w"_qs, u"stop"_qs}, true))
        return false;
    m_running = false;
    return true;
}

PgServer::~PgServer()
{
    // Immediate mode skips the final checkpoint, as m_dir deletes the data right after this body.
    if (m_running)
        run(m_bin + u"/pg_ctl"_qs, {u"-D"_qs, m_data, u"-m"_qs, u"immediate"_qs, u"-w"_qs, u"stop"_qs}, true);
}

QString PgServer::connStr(const QString &database) const
{
    // The password is quoted because it contains a semicolon, which would otherwise end the value.
    return QStringLiteral("Provider=PostgreSQL;Data Source=127.0.0.1:%1;Initial Catalog=%2;User ID=%3;Password=\"%4\"")
        .arg(m_port)
        .arg(database.isEmpty() ? this->database() : database, user(), password());
}

// name goes into the SQL unquoted, so it must be a plain lower-case identifier: Shop would create
// shop, while the connection text asks for Shop. The drop fails while a session is still connected
// to that database; the result is then empty, with the reason in error().
QString PgServer::createDatabase(const QString &name)
{
    if (!psql(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name))
        || !psql(QStringLiteral("CREATE DATABASE %1 OWNER %2").arg(name, user())))
        return QString();
    return connStr(name);
}
