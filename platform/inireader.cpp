#include "inireader.h"

#include "codepage.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <exception>

#include <sys/stat.h>

namespace {

constexpr int kMaxValue = 255;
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

QString lookupKey(QStringView section, QStringView key)
{
    return section.toString().toCaseFolded() + u'\n' + key.toString().toCaseFolded();
}

void parse(const QString &text, QHash<QString, QString> &values)
{
    QString section;
    bool haveSection = false;
    const QStringView all(text);
    qsizetype start = 0;
    // Lines end in CR LF, LF or a lone CR; blank lines between them are skipped anyway.
    while (start <= all.size()) {
        qsizetype end = start;
        while (end < all.size() && all[end] != u'\n' && all[end] != u'\r')
            ++end;
        QStringView line = all.mid(start, end - start).trimmed();
        start = end + 1;
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            if (close > 0) {
                section = line.mid(1, close - 1).trimmed().toString().toCaseFolded();
                haveSection = true;
                continue;
            }
        }
        if (!haveSection)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QString k = section + u'\n' + line.left(eq).trimmed().toString().toCaseFolded();
        if (!values.contains(k))
            values.insert(k, line.mid(eq + 1).trimmed().left(kMaxValue).toString());
    }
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
    bool legacy = false;
    const QString text = CodePage::fromFile(bytes, &legacy);
    if (legacy)
        p.codePage = CodePage::legacy();
    parse(text, p.values);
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
        return p ? p->values.value(lookupKey(section, key)) : QString();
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
