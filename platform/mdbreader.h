#pragma once
#include <QString>
#include <QStringList>

class Recordset;

// Read-only access to an Access (Jet) file through libmdb. Text comes back as UTF-8 QString,
// whole numbers as qlonglong, other numbers as double, Yes/No as bool, dates as QDateTime,
// binary and OLE columns as QByteArray; an empty value reads as null. Failures throw ZhqError
// with Jet's error number.
// libmdb can loop for ever, allocating, on a damaged file, so open() and readTable() each read
// the file in a child process under a time and a memory limit; a child that passes either,
// crashes or answers incompletely gives error 3049 (damaged file).
class MdbReader
{
public:
    struct Limits
    {
        int timeMs = 5000;
        qint64 memoryBytes = 256LL << 20;  // beyond the program's own size; also caps the answer
    };
    // For every reader from now on.
    static void setLimits(const Limits &limits);
    static Limits limits();

    MdbReader();
    ~MdbReader();
    MdbReader(const MdbReader &) = delete;
    MdbReader &operator=(const MdbReader &) = delete;

    void open(const QString &path);
    void close();
    bool isOpen() const;
    const QString &path() const { return m_path; }

    // The user tables, in catalogue order.
    QStringList tableNames() const;
    // Every row of a table (name matched without regard to case), cursor on the first.
    Recordset readTable(const QString &table) const;

    // True when the file starts with a Jet/ACE header rather than, say, SQLite's.
    static bool looksLikeAccess(const QString &path);

private:
    QString m_path;
    QStringList m_tables;
};
