// QuotStr: whatever the text, the literal read back by SQLite is the text without NULs and
// outer blanks; AppendQuotStr appends that same literal.
#include "database/sqltext.h"
#include "fuzzsupport.h"

#include <sqlite3.h>

namespace {
sqlite3 *g_db = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzInit();
    if (sqlite3_open(":memory:", &g_db) != SQLITE_OK)
        fuzzFail("cannot open an in-memory SQLite database", QString());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString literal = QuotStr(text);
    QString appended = u"x"_qs;
    AppendQuotStr(appended, text);
    if (appended != u"x"_qs + literal)
        fuzzFail("AppendQuotStr appends other text than QuotStr gives", literal + u"\n"_qs + appended);
    text.remove(QChar(u'\0'));
    const QString expected = TrimBlanks(text);

    const QByteArray sql = "SELECT " + literal.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    const char *tail = nullptr;
    if (sqlite3_prepare_v2(g_db, sql.constData(), int(sql.size()), &stmt, &tail) != SQLITE_OK)
        fuzzFail("the literal is not valid SQL", literal + u"\n"_qs + QString::fromUtf8(sqlite3_errmsg(g_db)));
    // Everything after the literal would be a second statement smuggled in.
    if (tail != sql.constData() + sql.size())
        fuzzFail("the literal ends before the text does", literal);
    if (sqlite3_step(stmt) != SQLITE_ROW)
        fuzzFail("the literal gives no row", literal);
    const auto *read = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
    const QString back = QString::fromUtf8(read, sqlite3_column_bytes(stmt, 0));
    sqlite3_finalize(stmt);
    if (back != expected)
        fuzzFail("the literal reads back as other text", expected + u"\n->\n"_qs + back);
    return 0;
}
