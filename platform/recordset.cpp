/*
 * Looks up fields by name and reads the current record, answering with null rather than failing
 * when record or field is absent.
 */
#include "platform/recordset.h"

Recordset::Recordset(QStringList fields, QList<QVariantList> rows)
    : m_fields(std::move(fields)), m_rows(std::move(rows))
{
}

int Recordset::fieldIndex(const QString &name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant Recordset::value(int field) const
{
    // Tested against the row's own length, so a row shorter than the field list gives null.
    if (eof() || field < 0 || field >= m_rows[m_pos].size())
        return {};
    return m_rows[m_pos][field];
}

QVariant Recordset::value(const QString &field) const
{
    // An unknown name becomes -1, which the other overload answers with null.
    return value(fieldIndex(field));
}

QMetaType Recordset::fieldType(int field) const
{
    return field >= 0 && field < m_types.size() ? m_types[field] : QMetaType();
}
