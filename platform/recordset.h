#pragma once
#include <QList>
#include <QMetaType>
#include <QStringList>
#include <QVariant>

// Rows read from a query, with a current-record cursor: what the dialogs and
// routines take where the store's program took an open recordset.
class Recordset
{
public:
    Recordset() = default;
    Recordset(QStringList fields, QList<QVariantList> rows);

    const QStringList &fields() const { return m_fields; }
    int fieldCount() const { return int(m_fields.size()); }
    // A column's type as the database declares it: QDateTime for every date or time column
    // (also where the driver hands dates over as text), a number type for numeric columns.
    // Unknown (invalid) when the rows were not read from a query.
    QMetaType fieldType(int field) const;
    void setFieldTypes(QList<QMetaType> types) { m_types = std::move(types); }
    int recordCount() const { return int(m_rows.size()); }
    const QList<QVariantList> &rows() const { return m_rows; }

    bool eof() const { return m_pos >= m_rows.size(); }
    void moveFirst() { m_pos = 0; }
    void moveNext() { if (m_pos < m_rows.size()) ++m_pos; }
    int position() const { return m_pos; }
    void setPosition(int pos) { m_pos = pos; }

    // Field of the current record, by index or by name (case-insensitive); null when absent.
    QVariant value(int field) const;
    QVariant value(const QString &field) const;
    int fieldIndex(const QString &name) const;

    void appendRow(QVariantList row) { m_rows.append(std::move(row)); }

private:
    QStringList m_fields;
    QList<QMetaType> m_types;
    QList<QVariantList> m_rows;
    qsizetype m_pos = 0;
};
