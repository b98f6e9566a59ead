#include <QtTest>
#include <QSqlQuery>

#include <cstring>

#include "platform/dbconnection.h"
#include "platform/numval.h"
#include "support/storedb.h"

// queryRows reads every value as queryEach's QSqlQuery does: on SQLite from the statement
// itself, whatever a column of any declared type holds; elsewhere through the query.
class tst_RowView : public QObject
{
    Q_OBJECT

    StoreDb m_store;

private slots:
    void valuesReadAsTheQueryReadsThem_data();
    void valuesReadAsTheQueryReadsThem();
};

namespace {

// What a reader takes from one value: its null state, text (null or not), number and value.
struct Reading
{
    bool null;
    QString text;
    bool textNull;
    double number;
    QVariant value;

    bool operator==(const Reading &o) const
    {
        // Bit for bit: a number read differently in its last place is a different cell.
        return null == o.null && text == o.text && textNull == o.textNull
               && std::memcmp(&number, &o.number, sizeof number) == 0 && value.metaType() == o.value.metaType()
               && value == o.value && value.isNull() == o.value.isNull();
    }
};

QString describe(const Reading &r)
{
    return QStringLiteral("null=%1 text='%2'%3 number=%4 value=%5(%6)")
        .arg(r.null)
        .arg(r.text, r.textNull ? u" (null)"_qs : QString())
        .arg(r.number, 0, 'g', 17)
        .arg(QString::fromLatin1(r.value.typeName()), r.value.toString());
}

} // namespace

void tst_RowView::valuesReadAsTheQueryReadsThem_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("encoding");
    // Every kind of value SQLite keeps, through each column affinity the store's tables use;
    // dates as the store writes them and as other tools do.
    const QStringList sqliteValues{
        u"NULL"_qs, u"0"_qs, u"12"_qs, u"-3"_qs, u"9223372036854775807"_qs, u"1.5"_qs, u"-0.25"_qs, u"0.1 + 0.2"_qs,
        u"1e20"_qs, u"123456789012.3456"_qs, u"'12.5'"_qs, u"' 7 '"_qs, u"'1e3'"_qs, u"'-0'"_qs, u"'12abc'"_qs,
        u"'abc'"_qs, u"''"_qs, u"'牛肉 (冷凍)'"_qs, u"'𠀋字'"_qs, u"'2024/03/05 10:00:00'"_qs,
        u"'2024-03-05 10:00:00'"_qs, u"'2024-03-05T10:00'"_qs, u"'2024/3/5'"_qs, u"X'414243'"_qs, u"X''"_qs,
        u"CAST(X'E7899B' AS TEXT)"_qs, u"char(65, 0, 66)"_qs,
        // Text that is no valid UTF-8, or holds what SQLite's UTF-16 form reads otherwise: a
        // stray byte, an overlong form, an encoded surrogate, a byte order mark, U+FFFE, U+FFFF.
        u"CAST(X'FF41' AS TEXT)"_qs, u"CAST(X'41C0AF' AS TEXT)"_qs, u"CAST(X'EDA080' AS TEXT)"_qs,
        u"CAST(X'EFBBBF41' AS TEXT)"_qs, u"CAST(X'41EFBBBF' AS TEXT)"_qs, u"CAST(X'41EFBFBE' AS TEXT)"_qs, u"CAST(X'EFBFBF' AS TEXT)"_qs,
        u"CAST(X'E789' AS TEXT)"_qs, u"'2024/03/05 10:00'"_qs, u"'2024/03/05 10:00'"_qs};
    for (const QString &type : {u"TEXT"_qs, u"VARCHAR(100)"_qs, u"NUMERIC(18,4)"_qs, u"REAL"_qs, u"INTEGER"_qs,
                                u"DATETIME"_qs, u""_qs})
        QTest::addRow("SQLite %s", type.isEmpty() ? "untyped" : qPrintable(type))
            << u"sqlite"_qs << type << sqliteValues << u"UTF-8"_qs;
    // Where SQLite keeps text as UTF-16, the same bytes read as other characters (X'00D8' as a
    // lone surrogate).
    QTest::newRow("SQLite UTF-16 TEXT") << u"sqlite"_qs << u"TEXT"_qs << (sqliteValues + QStringList{u"CAST(X'00D8' AS TEXT)"_qs})
                                        << u"UTF-16le"_qs;
    QTest::newRow("PostgreSQL text") << u"pg"_qs << u"text"_qs
                                     << QStringList{u"NULL"_qs, u"''"_qs, u"'12.5'"_qs, u"'牛肉'"_qs, u"'牛肉'"_qs, u"'2024/03/05 10:00:00'"_qs}
                                     << QString();
    QTest::newRow("PostgreSQL numeric") << u"pg"_qs << u"numeric(18,4)"_qs
                                        << QStringList{u"NULL"_qs, u"0"_qs, u"-3"_qs, u"1.5"_qs, u"123456789012.3456"_qs}
                                        << QString();
    QTest::newRow("PostgreSQL timestamp") << u"pg"_qs << u"timestamp"_qs
                                          << QStringList{u"NULL"_qs, u"'2024-03-05 10:00:00'"_qs, u"'2024/03/05 10:00'"_qs, u"'2024-03-05 10:01'"_qs}
                                          << QString();
    QTest::newRow("PostgreSQL double") << u"pg"_qs << u"double precision"_qs
                                       << QStringList{u"NULL"_qs, u"0.1"_qs, u"1e20"_qs, u"-0.25"_qs}
                                       << QString();
}

void tst_RowView::valuesReadAsTheQueryReadsThem()
{
    QFETCH(QString, backend);
    QFETCH(QString, type);
    QFETCH(QStringList, values);
    QFETCH(QString, encoding);
    if (backend == u"pg")
        REQUIRE_PG();
    DbConnection conn;
    conn.open(m_store.create(backend));
    if (!encoding.isEmpty())
        conn.execute(u"PRAGMA encoding = '%1'"_qs.arg(encoding));
    conn.execute(u"CREATE TABLE rv (n INTEGER, v %1)"_qs.arg(type));
    for (int i = 0; i < values.size(); ++i)
        conn.execute(u"INSERT INTO rv VALUES (%1, %2)"_qs.arg(i).arg(values[i]));
    // The value twice, so that a column read once is read again as it was.
    const QString sql = u"SELECT v, n, v FROM rv ORDER BY n"_qs;

    QList<QList<Reading>> expected;
    conn.queryEach(sql, [&](const QSqlQuery &q) {
        QList<Reading> row;
        for (int i = 0; i < 3; ++i) {
            const QVariant v = q.value(i);
            const QString text = v.isNull() ? QString() : v.toString();
            row.append({q.isNull(i), text, text.isNull(), NumVal(v), v});
        }
        expected.append(row);
    });
    QList<QList<Reading>> read;
    QList<bool> sameAsBefore, sameWithin;
    QByteArray last;
    conn.queryRows(sql, [&](const RowView &r) {
        sameAsBefore.append(r.sameRaw(0, last));
        sameWithin.append(r.sameRaw(2, last));
        QList<Reading> row;
        for (int i = 0; i < 3; ++i) {
            const bool null = r.isNull(i);
            const QString text = r.text(i);
            const double number = r.number(i);
            row.append({null, text, text.isNull(), number, r.variant(i)});
        }
        read.append(row);
    });
    QCOMPARE(read.size(), values.size());
    for (int i = 0; i < values.size(); ++i) {
        for (int c = 0; c < 3; ++c)
            QVERIFY2(read[i][c] == expected[i][c],
                     qPrintable(u"%1, column %2: %3 against %4"_qs.arg(values[i]).arg(c).arg(
                         describe(read[i][c]), describe(expected[i][c]))));
        // A value the same as the one before may only be one that reads the same.
        // Raw text is compared for SQLite's text and PostgreSQL's every value: the same one
        // another row before it holds must read the same, and a different one differently.
        const auto comparable = [&](int row) {
            const QVariant &v = expected[row][0].value;
            return !v.isNull() && (backend == u"pg" || v.typeId() == QMetaType::QString);
        };
        const bool same = i > 0 && comparable(i) && comparable(i - 1) && expected[i][0].value == expected[i - 1][0].value;
        QVERIFY2(sameAsBefore[i] == same, qPrintable(values[i]));
        QCOMPARE(sameWithin[i], comparable(i));
    }
}

QTEST_GUILESS_MAIN(tst_RowView)
#include "tst_rowview.moc"
