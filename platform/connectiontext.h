#pragma once
#include <QList>
#include <QString>
#include <optional>

#include "platform/zhqerror.h"

// The store's connection texts in ADO's form ("Provider=...;Data Source=...;..."): reading
// them, mapping them onto a Qt SQL driver and masking their passwords. Keys match without
// regard to case; values may be quoted with " or ' (doubled inside) or with ODBC's braces
// ("}}" inside).
namespace ConnectionText {

struct Entry
{
    QString key;
    QString value;
    qsizetype valueStart = 0;  // span of the value as written (quotes included)
    qsizetype valueEnd = 0;
    bool braced = false;       // written as ODBC writes it: {value}
};

// The entries in order, keys as written.
QList<Entry> parse(const QString &text);
// The value of the first of names (lower case, blanks single) that the entries hold; empty
// when none.
QString value(const QList<Entry> &entries, std::initializer_list<const char16_t *> names);
// A key as the names compare: lower case, blanks single.
QString normalKey(const QString &key);

// What opening a text takes: the driver, and what the driver is given. A refused text still
// names its provider, so that a dry run can check the statements of its dialect.
struct DriverTarget
{
    // The Provider entry as written; "MSDASQL", ADO's default, when absent.
    QString provider;
    // "QSQLITE", "QPSQL" or "QODBC"; empty when no driver serves the provider.
    QString driver;
    QString sqlitePath;          // QSQLITE: the file, or ":memory:"
    QString host;                // QPSQL
    int port = -1;               // QPSQL: -1 for the driver's default
    QString database;            // QPSQL
    QString user;                // QPSQL
    QString password;            // QPSQL
    QString odbcText;            // QODBC, password included: never show or log it
    std::optional<ZhqError> refusal;
};

// The mapping of one text, by the first row of the provider table its Provider matches:
//   SQLite                               -> QSQLITE, Data Source = file path or ":memory:"
//   naming PostgreSQL                    -> QPSQL, Data Source = host[:port], Initial Catalog
//                                           or Database, User ID, Password
//   Microsoft.Jet.OLEDB, Microsoft.ACE.OLEDB -> QSQLITE, Data Source = file path
//   MSDASQL (or none)                    -> QODBC, the other entries are the ODBC text:
//                                           Extended Properties unpacked in place, User ID/
//                                           Password/Data Source/Initial Catalog as UID/PWD/
//                                           DSN/DATABASE
//   SQLOLEDB, SQLNCLI, MSOLEDBSQL        -> QODBC through FreeTDS (Data Source = host[,port],
//                                           the port digits only)
//   MSDAORA                              -> refused: no Oracle client on this platform
// Any other provider is refused.
DriverTarget mapToDriver(const QString &connText);

// The error with every password of connText (three characters or more) masked in its text:
// a driver may echo what it was given.
ZhqError withoutPasswords(const ZhqError &err, const QString &connText);

} // namespace ConnectionText

// The connection text with its password values (PWD, any key naming a password) masked, for
// boxes and logs; also inside values that hold a connection text of their own.
QString MaskConnStr(const QString &connText);
