#include "platform/inireader.h"

#include "platform/codepage.h"
#include "platform/inifile.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <exception>

#include <sys/stat.h>

namespace {

// A file changed within this long of being read may change again without its size or time
// changing (the file system's clock ticks coarsely), so it is not trusted from memory yet.
constexpr qint64 kSettleNs = 2'000'000'000;
constexpr int kMaxFiles = 8;

struct Stamp
{
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = -1;
    qint64 mtimeNs = 0;
    bool operator==(const Stamp &) const = default;
};

struct Parsed
{
    Stamp stamp;
    bool settled = false;
    // The code page the text was decoded with; empty when the file named its own encoding.
    QString codePage;
    // "section\nkey", both case-folded; the first occurrence wins.
    QHash<QString, QString> values;
};

QMutex g_lock;
QHash<QString, Parsed> g_files;
int g_reads = 0;

bool stampOf(const QString &path, Stamp &stamp)
{
    struct stat sb;
    if (::stat(QFile::encodeName(path).constData(), &sb) != 0 || !S_ISREG(sb.st_mode))
        return false;
    stamp = {sb.st_dev, sb.st_ino, sb.st_size, qint64(sb.st_mtim.tv_sec) * 1'000'000'000 + sb.st_mtim.tv_nsec};
    return true;
}

// The parsed file, read again only when it changed on disk or the code page it was decoded
// with is no longer the station's.
const Parsed *load(const QString &path)
{
    Stamp before;
    if (!stampOf(path, before))
        return nullptr;
    const auto it = g_files.constFind(path);
    if (it != g_files.constEnd() && it->settled && it->stamp == before
        && (it->codePage.isEmpty() || it->codePage == CodePage::legacy()))
        return &*it;

    const qint64 readAt = QDateTime::currentMSecsSinceEpoch() * 1'000'000;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray bytes = f.readAll();
    ++g_reads;
    Parsed p;
    p.stamp = before;
    Stamp after;
    p.settled = stampOf(path, after) && after == before && before.mtimeNs + kSettleNs < readAt;
    const IniFile ini = IniFile::fromBytes(bytes);
    if (ini.legacy())
        p.codePage = CodePage::legacy();
    p.values = ini.values();
    if (g_files.size() >= kMaxFiles && !g_files.contains(path))
        g_files.clear();
    return &*g_files.insert(path, std::move(p));
}

} // namespace

QString ReadIni(const QString &path, const QString &section, const QString &key)
{
    try {
        if (path.isEmpty())
            return {};
        QMutexLocker locker(&g_lock);
        const Parsed *p = load(path);
        return p ? p->values.value(IniFile::lookupKey(section, key)) : QString();
    } catch (const std::exception &) {
        // Reading settings never fails to its caller.
    }
    return {};
}

int IniFileReadsForTest()
{
    QMutexLocker locker(&g_lock);
    return g_reads;
}
