#pragma once
#include <QString>
#include <QStringList>

class DbConnection;

// The schema scripts of sql/ as the set-up command and the tests run them: ";" ends a
// statement and "--" starts a comment that runs to the line's end, neither counting inside a
// quoted text ('...' or "...").
namespace SqlScript {
// The script without its comments; line breaks stay, so a statement keeps its lines.
QString withoutComments(const QString &script);
// The statements in order, trimmed, empty ones left out.
QStringList statements(const QString &script);
// Runs the statements on conn in order; the first failure throws and stops the run.
void run(DbConnection &conn, const QString &script);
// The script in a file (a path or a Qt resource, read as UTF-8). Throws ZhqError when it
// cannot be read.
QString readFile(const QString &path);
}
