#include "mdbreader.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <vector>

// glib first: mdbtools.h does not include what it uses.
#include <glib.h>
#include <mdbtools.h>

#include "recordset.h"
#include "zhqerror.h"

namespace {

// Jet's own numbers, so that the error log reads as the store's support people expect.
constexpr int kJetFileNotFound = 3024;
constexpr int kJetTableNotFound = 3078;
constexpr int kJetUnrecognizedFormat = 3343;
constexpr int kAdoObjectClosed = 3704;

MdbHandle *handle(void *p)
{
    return static_cast<MdbHandle *>(p);
}

MdbCatalogEntry *findTable(MdbHandle *mdb, const QString &name)
{
    for (guint i = 0; i < mdb->num_catalog; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type != MDB_TABLE)
            continue;
        if (QString::fromUtf8(entry->object_name).compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return nullptr;
}

QVariant convert(const MdbColumn *col, const char *text, int len)
{
    if (len <= 0)
        return {};
    const QByteArray raw(text, len);
    switch (col->col_type) {
    case MDB_BOOL:
        return raw != "0";
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
        return raw.toLongLong();
    case MDB_MONEY:
    case MDB_FLOAT:
    case MDB_DOUBLE:
    case MDB_NUMERIC:
        return raw.toDouble();
    case MDB_DATETIME: {
        QDateTime dt = QDateTime::fromString(QString::fromLatin1(raw), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return dt.isValid() ? QVariant(dt) : QVariant(QString::fromLatin1(raw));
    }
    case MDB_BINARY:
    case MDB_OLE:
        return raw;
    default:
        return QString::fromUtf8(raw);
    }
}

} // namespace

MdbReader::MdbReader() = default;

MdbReader::~MdbReader()
{
    close();
}

void MdbReader::open(const QString &path)
{
    close();
    if (!QFileInfo(path).isFile())
        throw ZhqError(kJetFileNotFound, QStringLiteral("找不到檔案 '%1'").arg(path));
    if (!looksLikeAccess(path))
        throw ZhqError(kJetUnrecognizedFormat, QStringLiteral("無法辨認的資料庫格式 '%1'").arg(path));
    MdbHandle *mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    if (!mdb)
        throw ZhqError(kJetUnrecognizedFormat, QStringLiteral("無法辨認的資料庫格式 '%1'").arg(path));
    if (!mdb_read_catalog(mdb, MDB_ANY)) {
        mdb_close(mdb);
        throw ZhqError(kJetUnrecognizedFormat, QStringLiteral("無法辨認的資料庫格式 '%1'").arg(path));
    }
    mdb_set_date_fmt(mdb, "%Y-%m-%d %H:%M:%S");
    mdb_set_boolean_fmt_numbers(mdb);
    m_mdb = mdb;
    m_path = path;
}

void MdbReader::close()
{
    if (m_mdb)
        mdb_close(handle(m_mdb));
    m_mdb = nullptr;
    m_path.clear();
}

bool MdbReader::isOpen() const
{
    return m_mdb != nullptr;
}

QStringList MdbReader::tableNames() const
{
    QStringList names;
    if (!m_mdb)
        return names;
    MdbHandle *mdb = handle(m_mdb);
    for (guint i = 0; i < mdb->num_catalog; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type == MDB_TABLE && !mdb_is_system_table(entry))
            names << QString::fromUtf8(entry->object_name);
    }
    return names;
}

Recordset MdbReader::readTable(const QString &table) const
{
    if (!m_mdb)
        throw ZhqError(kAdoObjectClosed, QStringLiteral("物件已關閉, 不允許此操作"));
    MdbHandle *mdb = handle(m_mdb);
    MdbCatalogEntry *entry = findTable(mdb, table);
    MdbTableDef *def = entry ? mdb_read_table(entry) : nullptr;
    if (!def)
        throw ZhqError(kJetTableNotFound,
                       QStringLiteral("找不到輸入資料表或查詢 '%1'")
                           .arg(table));

    mdb_read_columns(def);
    mdb_rewind_table(def);

    const int columns = int(def->num_cols);
    QStringList fields;
    // libmdb writes up to bind_size bytes plus a terminator into each bound buffer.
    std::vector<std::vector<char>> buffers(columns, std::vector<char>(mdb->bind_size + 1));
    std::vector<int> lengths(columns, 0);
    for (int i = 0; i < columns; ++i) {
        auto *col = static_cast<MdbColumn *>(g_ptr_array_index(def->columns, i));
        fields << QString::fromUtf8(col->name);
        mdb_bind_column(def, i + 1, buffers[i].data(), &lengths[i]);
    }

    QList<QVariantList> rows;
    while (mdb_fetch_row(def)) {
        QVariantList row;
        row.reserve(columns);
        for (int i = 0; i < columns; ++i) {
            auto *col = static_cast<MdbColumn *>(g_ptr_array_index(def->columns, i));
            row << convert(col, buffers[i].data(), lengths[i]);
            lengths[i] = 0;
        }
        rows << row;
    }
    mdb_free_tabledef(def);
    return Recordset(fields, rows);
}

bool MdbReader::looksLikeAccess(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(32);
    return head.size() >= 19 && (head.mid(4, 15) == "Standard Jet DB" || head.mid(4, 15) == "Standard ACE DB");
}
