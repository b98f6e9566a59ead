#pragma once
#include <QString>
#include <QStringList>

class Recordset;

// Read-only access to an Access (Jet) file through libmdb. Text comes back as UTF-8 QString,
// whole numbers as qlonglong, other numbers as double, Yes/No as bool, dates as QDateTime,
// binary and OLE columns as QByteArray; an empty value reads as null. Failures throw ZhqError
// with Jet's error number.
class MdbReader
{
public:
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
    void *m_mdb = nullptr;
    QString m_path;
};
