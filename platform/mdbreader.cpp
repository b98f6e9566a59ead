/*
 * Reads Access files through libmdb in a forked child that answers over a pipe with tagged
 * records, so a crash or a runaway read ends the child and not the program. open() checks the
 * header, gets the list of user tables from one child and remembers the path; readTable() needs
 * that path and starts a new child on every call. On the way back readInChild() collects the
 * bytes, records() splits them and convert() turns the cells into QVariants. The limits are shared
 * by every reader in the process.
 */
#include "platform/mdbreader.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// glib first: mdbtools.h does not include what it uses.
#include <glib.h>
#include <mdbtools.h>

#include "platform/recordset.h"
#include "platform/zhqerror.h"

namespace {


// A damaged file can send libmdb into an endless loop that allocates without bound, so every
// read runs in a child process with these limits; an intact catalogue needs a few
// milliseconds and a few megabytes.
MdbReader::Limits g_limits;

// Records of the child's answer: a tag byte, a 32-bit length, the payload.
constexpr char kTable = 'T';   // a user table's name
constexpr char kColumn = 'C';  // int32 libmdb type, then the name
constexpr char kRow = 'R';     // per column an int32 length, then that many bytes
constexpr char kFailed = 'X';  // int32 Jet error number
constexpr char kEnd = 'E';

// The child's side. Only libmdb, glib, malloc and write() run there: the parent may have
// threads whose locks are copied held, so nothing of Qt is touched.
class ChildOut
{
public:
    explicit ChildOut(int fd) : m_fd(fd) {}
    // The length goes out in the machine's own byte order, as both ends of the pipe are the same
    // program. A row with a single 3-byte cell becomes 'R', the length 7, the cell's own length 3
    // and its bytes: 12 bytes in all.
    void put(char tag, const std::string &payload)
    {
        const uint32_t len = uint32_t(payload.size());
        m_buf.push_back(tag);
        m_buf.append(reinterpret_cast<const char *>(&len), sizeof len);
        m_buf.append(payload);
        if (m_buf.size() > 65536)
            flush();
    }
    // write() may take only part of the buffer, so the loop moves on by what was taken. Records
    // wait in m_buf until it passes 64 KB, so the last ones reach the parent only through
    // childRead()'s closing flush().
    void flush()
    {
        const char *p = m_buf.data();
        size_t left = m_buf.size();
        while (left > 0) {
            const ssize_t n = ::write(m_fd, p, left);
            if (n < 0 && errno == EINTR)
                continue;
            // Nothing more can be delivered. _exit skips the exit handlers copied from the parent,
            // and the nonzero status makes readInChild() refuse the answer.
            if (n <= 0)
                _exit(3);
            p += n;
            left -= size_t(n);
        }
        m_buf.clear();
    }

private:
    int m_fd;
    std::string m_buf;
};

void appendInt(std::string &s, int32_t v)
{
    s.append(reinterpret_cast<const char *>(&v), sizeof v);
}

void fail(ChildOut &out, int32_t number)
{
    std::string p;
    appendInt(p, number);
    out.put(kFailed, p);
}

// Names are compared case-folded, so "Orders" finds "ORDERS"; the first match in catalogue order
// wins. The entry belongs to the catalogue of mdb and must not be freed by the caller; null when
// no table matches.
MdbCatalogEntry *findTable(MdbHandle *mdb, const char *name)
{
    gchar *wanted = g_utf8_casefold(name, -1);
    MdbCatalogEntry *found = nullptr;
    for (guint i = 0; i < mdb->num_catalog && !found; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type != MDB_TABLE)
            continue;
        gchar *folded = g_utf8_casefold(entry->object_name, -1);
        if (std::strcmp(folded, wanted) == 0)
            found = entry;
        g_free(folded);
    }
    g_free(wanted);
    return found;
}

// Column records go out before the rows, because readTable() needs the types to split and convert
// a row.
void writeRows(ChildOut &out, MdbHandle *mdb, MdbCatalogEntry *entry)
{
    MdbTableDef *def = mdb_read_table(entry);
    if (!def) {
        fail(out, ErrNo::JetTableNotFound);
        return;
    }
    mdb_read_columns(def);
    mdb_rewind_table(def);
    const int columns = int(def->num_cols);
    // libmdb writes up to bind_size bytes plus a terminator into each bound buffer.
    std::vector<std::vector<char>> buffers(columns, std::vector<char>(mdb->bind_size + 1));
    // libmdb keeps the addresses of these lengths and buffers from binding on and fills them at
    // each fetch, so neither vector may be resized before the last row.
    std::vector<int> lengths(columns, 0);
    for (int i = 0; i < columns; ++i) {
        auto *col = static_cast<MdbColumn *>(g_ptr_array_index(def->columns, i));
        std::string p;
        appendInt(p, col->col_type);
        p.append(col->name);
        out.put(kColumn, p);
        // libmdb counts the columns to bind from 1, its columns array from 0.
        mdb_bind_column(def, i + 1, buffers[i].data(), &lengths[i]);
    }
    while (mdb_fetch_row(def)) {
        std::string p;
        for (int i = 0; i < columns; ++i) {
            // Null and empty cells both go out as length 0.
            const int len = lengths[i] > 0 ? lengths[i] : 0;
            appendInt(p, len);
            p.append(buffers[i].data(), size_t(len));
            lengths[i] = 0;
        }
        out.put(kRow, p);
    }
    mdb_free_tabledef(def);
}

// In the child: the user tables' names, or with a table name that table's columns and rows.
int childRead(int fd, const char *path, const char *table)
{
    ChildOut out(fd);
    MdbHandle *mdb = mdb_open(path, MDB_NOFLAGS);
    if (!mdb || !mdb_read_catalog(mdb, MDB_ANY)) {
        fail(out, ErrNo::JetUnrecognizedFormat);
    } else if (!table) {
        for (guint i = 0; i < mdb->num_catalog; ++i) {
            auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
            if (entry->object_type == MDB_TABLE && !mdb_is_system_table(entry))
                out.put(kTable, entry->object_name);
        }
    } else {
        // convert() parses dates in exactly this form, so the two formats must change together.
        mdb_set_date_fmt(mdb, "%Y-%m-%d %H:%M:%S");
        mdb_set_boolean_fmt_numbers(mdb);
        if (MdbCatalogEntry *entry = findTable(mdb, table))
            writeRows(out, mdb, entry);
        else
            fail(out, ErrNo::JetTableNotFound);
    }
    // Sent after a failure record too: the end mark says that the answer is complete, not that the
    // read succeeded.
    out.put(kEnd, {});
    out.flush();
    // The process ends here: the handle is not worth closing.
    return 0;
}

// The first field of statm is the program's size in pages: 50000 pages of 4096 bytes give
// 204800000. With 0, when it can't be read, the child's cap is the allowance alone.
qint64 addressSpace()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readLine().split(' ').value(0).toLongLong() * sysconf(_SC_PAGESIZE);
}

[[noreturn]] void damaged(const QString &path, const QString &why)
{
    throw ZhqError(ErrNo::JetDamaged, QStringLiteral("無法開啟資料庫 '%1', 檔案可能已損壞 (%2)").arg(path, why));
}

// Runs childRead in a child process under the limits and returns what it wrote; throws when
// the child does not finish cleanly within them.
QByteArray readInChild(const QString &path, const QByteArray &table)
{
    // The encoded path and the cap are worked out before fork(), as the child may not use Qt to do
    // it.
    const QByteArray file = QFile::encodeName(path);
    const MdbReader::Limits limits = g_limits;
    // RLIMIT_AS counts all mapped memory and the child starts with the parent's mappings, so the
    // allowance comes on top: a 300 MB program with the default 256 MB gets a cap of 556 MB.
    const qint64 memoryCap = addressSpace() + limits.memoryBytes;
    int fds[2];
    // O_CLOEXEC keeps both ends out of other programs started meanwhile; a stray write end there
    // would hold back the end of file that the loop below waits for.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        damaged(path, QString::fromLocal8Bit(std::strerror(errno)));
    const pid_t pid = ::fork();
    if (pid < 0) {
        // Kept now, since the close() calls may overwrite errno.
        const int e = errno;
        ::close(fds[0]);
        ::close(fds[1]);
        damaged(path, QString::fromLocal8Bit(std::strerror(e)));
    }
    if (pid == 0) {
        ::close(fds[0]);
        const rlimit as{rlim_t(memoryCap), rlim_t(memoryCap)};
        ::setrlimit(RLIMIT_AS, &as);
        // Whole seconds, two more than the parent waits, so that the parent's own time limit
        // normally acts first: 5000 ms gives 7.
        const rlim_t cpu = rlim_t(limits.timeMs / 1000 + 2);
        const rlimit cpuLimit{cpu, cpu};
        ::setrlimit(RLIMIT_CPU, &cpuLimit);  // in case the parent stops waiting
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // A null table, as open() passes, asks for the list of tables. _exit keeps the child from
        // running the parent's cleanup.
        _exit(childRead(fds[1], file.constData(), table.isNull() ? nullptr : table.constData()));
    }
    ::close(fds[1]);

    // With the parent's copy of the write end closed, read() returns 0 once the child is gone, and
    // that ends the loop.
    QByteArray answer;
    QString trouble;
    QElapsedTimer clock;
    clock.start();
    char chunk[65536];
    while (true) {
        // The limit covers the whole read, not each wait, so a child that keeps sending a little
        // at a time is stopped as well.
        const qint64 left = limits.timeMs - clock.elapsed();
        if (left <= 0) {
            trouble = QStringLiteral("讀取超過 %1 秒").arg(limits.timeMs / 1000.0);
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, int(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue;  // the time check above ends the wait
        const ssize_t n = ::read(fds[0], chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        // End of file and a read error both leave the loop; the exit status and the end mark below
        // decide whether the answer counts.
        if (n <= 0)
            break;
        answer.append(chunk, n);
        if (answer.size() > limits.memoryBytes) {
            trouble = QStringLiteral("資料超過 %1 MB").arg(limits.memoryBytes >> 20);
            break;
        }
    }
    ::close(fds[0]);
    if (!trouble.isEmpty())
        ::kill(pid, SIGKILL);
    // The child is waited for on every path, so that none stays behind as a zombie. The kill has
    // to come first, or a looping child would hold up this wait.
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // The parent's own reason is reported before the status is looked at, which after the kill
    // would only tell of SIGKILL.
    if (!trouble.isEmpty())
        damaged(path, trouble);
    if (WIFSIGNALED(status))
        damaged(path, QStringLiteral("讀取程序因信號 %1 結束").arg(WTERMSIG(status)));
    // The last five bytes must be the empty end record, 'E' and a zero length; without it the
    // answer is refused even when the child exited with 0.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !answer.endsWith(QByteArray(1, kEnd) + QByteArray(4, '\0')))
        damaged(path, QStringLiteral("讀取程序未正常結束"));
    return answer;
}

struct Record
{
    char tag;
    QByteArray payload;
};

// Each length is checked against the bytes left before its payload is copied. The end record is
// listed too, and the callers pass over it.
QList<Record> records(const QString &path, const QByteArray &answer)
{
    QList<Record> list;
    qsizetype at = 0;
    while (at < answer.size()) {
        uint32_t len = 0;
        if (answer.size() - at < 5)
            damaged(path, QStringLiteral("回應不完整"));
        std::memcpy(&len, answer.constData() + at + 1, sizeof len);
        if (answer.size() - at - 5 < qsizetype(len))
            damaged(path, QStringLiteral("回應不完整"));
        list.append({answer[at], answer.mid(at + 5, len)});
        at += 5 + qsizetype(len);
    }
    return list;
}

// Gives 0 instead of reading past the end when fewer than four bytes are left.
int32_t intAt(const QByteArray &bytes, qsizetype at)
{
    int32_t v = 0;
    if (at >= 0 && at + qsizetype(sizeof v) <= bytes.size())
        std::memcpy(&v, bytes.constData() + at, sizeof v);
    return v;
}

// Most cells arrive as text: "12" from a long integer column becomes qlonglong 12, and "0" from a
// Yes/No column false. An empty cell gives null for every type, so empty text can't be told from a
// missing value.
QVariant convert(int type, const QByteArray &raw)
{
    if (raw.isEmpty())
        return {};
    switch (type) {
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
        // A date that doesn't parse is handed on as its text rather than dropped.
        return dt.isValid() ? QVariant(dt) : QVariant(QString::fromLatin1(raw));
    }
    case MDB_BINARY:
    case MDB_OLE:
        return raw;
    default:
        return QString::fromUtf8(raw);
    }
}

// Exceptions can't cross the pipe, so the child's error number becomes one here; every number but
// table-not-found is reported as an unrecognized format.
void throwChildFailure(const QString &path, const QString &table, int number)
{
    if (number == ErrNo::JetTableNotFound)
        throw ZhqError(ErrNo::JetTableNotFound, QStringLiteral("找不到輸入資料表或查詢 '%1'").arg(table));
    throw ZhqError(ErrNo::JetUnrecognizedFormat, QStringLiteral("無法辨認的資料庫格式 '%1'").arg(path));
}

} // namespace

MdbReader::MdbReader() = default;

MdbReader::~MdbReader() = default;

// Closing first means that a failed open leaves the reader closed, not on the former file. m_path,
// which isOpen() tests, is set only after the child's whole answer has been accepted.
void MdbReader::open(const QString &path)
{
    close();
    if (!QFileInfo(path).isFile())
        throw ZhqError(ErrNo::JetFileNotFound, QStringLiteral("找不到檔案 '%1'").arg(path));
    if (!looksLikeAccess(path))
        throw ZhqError(ErrNo::JetUnrecognizedFormat, QStringLiteral("無法辨認的資料庫格式 '%1'").arg(path));
    QStringList tables;
    for (const Record &r : records(path, readInChild(path, QByteArray()))) {
        if (r.tag == kFailed)
            throwChildFailure(path, QString(), intAt(r.payload, 0));
        if (r.tag == kTable)
            tables << QString::fromUtf8(r.payload);
    }
    m_tables = tables;
    m_path = path;
}

void MdbReader::close()
{
    m_path.clear();
    m_tables.clear();
}

bool MdbReader::isOpen() const
{
    return !m_path.isEmpty();
}

QStringList MdbReader::tableNames() const
{
    return m_tables;
}

Recordset MdbReader::readTable(const QString &table) const
{
    if (!isOpen())
        throw ZhqError(ErrNo::ObjectClosed, QStringLiteral("物件已關閉, 不允許此操作"));
    QStringList fields;
    QList<int> types;
    QList<QVariantList> rows;
    for (const Record &r : records(m_path, readInChild(m_path, table.toUtf8()))) {
        if (r.tag == kFailed) {
            throwChildFailure(m_path, table, intAt(r.payload, 0));
        } else if (r.tag == kColumn) {
            types << intAt(r.payload, 0);
            fields << QString::fromUtf8(r.payload.mid(4));
        } else if (r.tag == kRow) {
            QVariantList row;
            row.reserve(types.size());
            qsizetype at = 0;
            for (int type : std::as_const(types)) {
                // Each cell is a length and its bytes: with lengths 3 and 0 the cells start at 0
                // and 7, and the walk ends at 11.
                const int32_t len = intAt(r.payload, at);
                if (len < 0 || at + 4 + len > r.payload.size())
                    damaged(m_path, QStringLiteral("回應不完整"));
                row << convert(type, r.payload.mid(at + 4, len));
                at += 4 + len;
            }
            rows << row;
        }
    }
    return Recordset(fields, rows);
}

// readInChild() copies the limits when it starts, so a change counts from the next read.
void MdbReader::setLimits(const Limits &limits)
{
    g_limits = limits;
}

MdbReader::Limits MdbReader::limits()
{
    return g_limits;
}

bool MdbReader::looksLikeAccess(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(32);
    // The format name fills the 15 bytes from offset 4, hence at least 19 bytes.
    return head.size() >= 19 && (head.mid(4, 15) == "Standard Jet DB" || head.mid(4, 15) == "Standard ACE DB");
}
