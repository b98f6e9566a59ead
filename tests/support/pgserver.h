#pragma once
#include <QString>
#include <QTemporaryDir>
#include <memory>

// A PostgreSQL cluster of one test program, on 127.0.0.1 and a free port, in a temporary
// folder; stopped and removed when the program ends. Holds one database and one user with a
// password.
//
//     void tst_x::pgWork()
//     {
//         PgServer *pg = PgServer::require();   // QSKIP / QFAIL already issued when null
//         if (!pg)
//             return;
//         DbConnection conn;
//         conn.open(pg->connStr());
//         ...
//     }
//
// require() starts the cluster on first use and reuses it afterwards. When the server binaries
// (/usr/lib/postgresql/15/bin) are missing it skips the test, or fails it when the environment
// sets ZHQ_REQUIRE_SERVERS=1. A cluster that will not start fails the test with its log.
class PgServer
{
public:
    static PgServer *require();

    // "Provider=PostgreSQL;Data Source=127.0.0.1:PORT;Initial Catalog=DB;User ID=USER;Password=PW"
    // for the cluster's database, or for another database of the cluster.
    QString connStr(const QString &database = QString()) const;
    // A new empty database owned by the user (dropped first if it exists); its connection text.
    QString createDatabase(const QString &name);

    int port() const { return m_port; }
    QString database() const { return QStringLiteral("zhq"); }
    QString user() const { return QStringLiteral("zhq"); }
    QString password() const { return QStringLiteral("Zhq-pw;1"); }

    // For tests of a server that goes away or appears: false with error() on failure.
    bool stop();
    bool start();
    bool isRunning() const { return m_running; }
    QString error() const { return m_error; }

    ~PgServer();

private:
    PgServer() = default;
    bool init();
    bool run(const QString &program, const QStringList &args, bool asOwner, int timeoutMs = 60000);
    bool psql(const QString &sql);
    void startWatchdog();

    QTemporaryDir m_dir;
    QString m_data;
    QString m_bin;
    int m_port = 0;
    bool m_asRoot = false;
    bool m_running = false;
    QString m_error;
};
