#pragma once
#include <QString>
#include <QTemporaryDir>
#include <stdexcept>

#include "support/pgserver.h"

class DbConnection;

// Skips (or fails under ZHQ_REQUIRE_SERVERS=1) the calling test when PostgreSQL cannot run here.
#define REQUIRE_PG() \
    do { \
        if (!PgServer::require()) \
            return; \
    } while (false)

// Fresh store databases built from the schema files in sql/, so that tests run on the tables
// the program ships with. Owns a temporary folder for the SQLite files and the logs.
//
//     StoreDb m_store;                           // a member of the test object
//     ...
//     REQUIRE_PG();                              // before a "pg" database
//     resetProcessState();
//     DbConnection &conn = m_store.open("pg");
//
// Backends: "sqlite" (an SQLite file), "pg" or "postgresql" (a database of the test program's
// PostgreSQL cluster) and "jet" (an SQLite file reached through a Jet connection text, as on a station
// whose settings still name Access). A database that cannot be made throws StoreDb::Failure
// (its reason logged), which fails the running test.
class StoreDb
{
public:
    struct Failure : std::runtime_error
    {
        using std::runtime_error::runtime_error;
    };

    // A new, empty database of the backend; its connection text.
    QString create(const QString &backend);
    // A new database with sql/store.<dialect>.sql (and the menu tables when asked), opened as
    // st().StoreConn with the dialect set as start-up sets it; the error and run logs are
    // fresh files in the folder.
    DbConnection &open(const QString &backend, bool withMenu = false);
    // open() where the backend can run here: false, the test skipped (or failed under
    // ZHQ_REQUIRE_SERVERS=1), when it is PostgreSQL and no server can start.
    bool tryOpen(const QString &backend);

    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    // Runs the statements of sql/<name> (";"-separated, "--" comment lines) on conn. False with
    // the reason in *error when the file cannot be read or a statement fails.
    static bool runSqlFile(DbConnection &conn, const QString &name, QString *error = nullptr);

private:
    QTemporaryDir m_dir;
    int m_serial = 0;
};
