#pragma once
#include <QString>
#include <QVariant>

// Rows the tests and benchmarks seed into the store connection (st().StoreConn). Values go in
// as SQL text: a null QVariant is NULL, any other value is quoted; quantities are SQL text of
// their own (NULL allowed) and go in as they are.

// A MATLIST row.
void material(const QString &no, const QString &name, const QVariant &type, const QVariant &remark = QString(),
              const QString &unit = QStringLiteral("包"));
// count materials in one statement (one by one, every insert would wait for the disk): number
// "M" and i in digits figures, name "料" and the same, unit 包, type 雜貨, i from 0.
void materials(int count, int digits = 4, const QVariant &remark = QString());
// A MATIO row of the day; qty holds the four quantities ("12.5, NULL, 0, -3").
void movement(const QString &no, const QString &name, const QString &qty, const QString &remark = {},
              const QString &date = QStringLiteral("2024/03/05"), const QString &store = QStringLiteral("ZHQ"),
              const QString &fileDate = QStringLiteral("2024/03/05 10:07:00"));
// A MATORDER row of the day; qty is one quantity.
void order(const QString &name, const QString &qty, const QString &remark = {},
           const QString &date = QStringLiteral("2024/03/05"), const QString &store = QStringLiteral("ZHQ"),
           const QString &no = {}, const QString &fileDate = QStringLiteral("2024/03/04 18:30:00"));
