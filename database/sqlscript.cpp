/*
 * Splits SQL scripts into statements and runs them in order. A single scanner, scan, knows the
 * quotes, comments and semicolons; withoutComments and statements only differ in what they do with
 * the pieces it hands them, so the two agree on what is code.
 */
#include "database/sqlscript.h"

#include "platform/dbconnection.h"
#include "platform/errnumbers.h"
#include "platform/zhqerror.h"

#include <QFile>

namespace {
// Calls onCode(text) for every run of script outside comments, and onEnd() at each ";" that
// ends a statement.
template <typename OnCode, typename OnEnd>
void scan(const QString &script, OnCode onCode, OnEnd onEnd)
{
    // Holds the quote character that opened the current text, null outside one. A doubled quote
    // inside a text closes and at once reopens it, so 'it''s; ok' stays whole without a special
    // case.
    QChar quote;
    qsizetype from = 0;
    for (qsizetype i = 0; i < script.size(); ++i) {
        const QChar c = script[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'-' && i + 1 < script.size() && script[i + 1] == u'-') {
            onCode(QStringView(script).mid(from, i - from));
            // Stops on the line break or at the script's end; quotes and semicolons in the comment
            // are passed over and cannot start a text or end a statement.
            while (i < script.size() && script[i] != u'\n')
                ++i;
            from = i;  // the line break stays
        } else if (c == u';') {
            onCode(QStringView(script).mid(from, i - from));
            onEnd();
            from = i + 1;
        }
    }
    onCode(QStringView(script).mid(from));
}
} // namespace

QString SqlScript::withoutComments(const QString &script)
{
    QString out;
    scan(script, [&](QStringView code) { out += code; }, [&] { out += u';'; });
    return out;
}

QStringList SqlScript::statements(const QString &script)
{
    QStringList out;
    QString statement;
    const auto end = [&] {
        if (!statement.trimmed().isEmpty())
            out << statement.trimmed();
        statement.clear();
    };
    scan(script, [&](QStringView code) { statement += code; }, end);
    // The last statement may lack its ";". For "A; -- x", a line break and "B", the scan ends "A"
    // and this call adds "B".
    end();
    return out;
}

void SqlScript::run(DbConnection &conn, const QString &script)
{
    for (const QString &statement : statements(script))
        conn.execute(statement);
}

QString SqlScript::readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw ZhqError(ErrNo::FileAccess, QStringLiteral("無法讀取 %1: %2").arg(path, f.errorString()));
    return QString::fromUtf8(f.readAll());
}
