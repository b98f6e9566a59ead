#include "inireader.h"

#include "codepage.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QStringEncoder>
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

// One line as ReadIni takes it.
struct LineView
{
    enum Kind { Ignored, Section, Entry } kind = Ignored;
    QStringView name;   // section or key, as written
    QStringView value;  // of an entry: trimmed, at most kMaxValue characters
};

LineView classify(QStringView raw)
{
    LineView out;
    const QStringView line = raw.trimmed();
    if (line.isEmpty() || line.startsWith(u';'))
        return out;
    if (line.startsWith(u'[')) {
        const qsizetype close = line.indexOf(u']');
        if (close > 0) {
            out.kind = LineView::Section;
            out.name = line.mid(1, close - 1).trimmed();
            return out;
        }
    }
    const qsizetype eq = line.indexOf(u'=');
    if (eq <= 0)
        return out;
    out.kind = LineView::Entry;
    out.name = line.left(eq).trimmed();
    out.value = line.mid(eq + 1).trimmed().left(kMaxValue);
    return out;
}

QString folded(QStringView name)
{
    return name.toString().toCaseFolded();
}

// Hands each key line inside a section to onEntry(line index, folded section, line) and each
// section header to onSection(line index, folded section), in file order. Key lines before
// the first section belong to none and are skipped.
template <typename OnSection, typename OnEntry>
void walk(const QStringList &lines, OnSection onSection, OnEntry onEntry)
{
    QString section;
    bool haveSection = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const LineView line = classify(lines[i]);
        if (line.kind == LineView::Section) {
            section = folded(line.name);
            haveSection = true;
            onSection(i, section);
        } else if (line.kind == LineView::Entry && haveSection) {
            onEntry(i, section, line);
        }
    }
}

void parse(const QStringList &lines, QHash<QString, QString> &values)
{
    walk(lines, [](qsizetype, const QString &) {},
         [&](qsizetype, const QString &section, const LineView &line) {
             const QString k = section + u'\n' + folded(line.name);
             if (!values.contains(k))
                 values.insert(k, line.value.toString());
         });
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
    const IniText ini = IniText::fromBytes(bytes);
    if (ini.legacy())
        p.codePage = CodePage::legacy();
    parse(ini.lines(), p.values);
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

IniText IniText::fromBytes(const QByteArray &bytes)
{
    IniText ini;
    ini.m_marked = QStringConverter::encodingForData(bytes);
    bool legacyUsed = false;
    const QString text = CodePage::fromFile(bytes, &legacyUsed);
    bool ascii = true;
    for (char c : bytes)
        ascii = ascii && uchar(c) < 0x80;
    ini.m_legacy = !ini.m_marked && (legacyUsed || ascii);

    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n')
            continue;
        const bool crlf = text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n';
        ini.m_lines << text.mid(start, i - start);
        ini.m_ends << (crlf ? QStringLiteral("\r\n") : QString(text[i]));
        if (ini.m_ends.size() == 1)
            ini.m_lineEnd = ini.m_ends.first();
        if (crlf)
            ++i;
        start = i + 1;
    }
    if (start < text.size()) {
        ini.m_lines << text.mid(start);
        ini.m_ends << QString();
    }
    return ini;
}

std::optional<QString> IniText::value(const QString &section, const QString &key) const
{
    const QString s = section.toCaseFolded(), k = key.toCaseFolded();
    std::optional<QString> found;
    walk(m_lines, [](qsizetype, const QString &) {},
         [&](qsizetype, const QString &in, const LineView &line) {
             if (!found && in == s && folded(line.name) == k)
                 found = line.value.toString();
         });
    return found;
}

bool IniText::setValue(const QString &section, const QString &key, const QString &value)
{
    const QString s = section.toCaseFolded(), k = key.toCaseFolded();
    qsizetype read = -1;       // the line ReadIni reads the key from
    qsizetype insertAt = -1;   // after the last key line of the first section of that name
    bool inFirst = false;
    bool changed = true;
    walk(
        m_lines,
        [&](qsizetype i, const QString &in) {
            inFirst = in == s && insertAt < 0;
            if (inFirst)
                insertAt = i + 1;
        },
        [&](qsizetype i, const QString &in, const LineView &line) {
            if (in != s || read >= 0)
                return;
            if (folded(line.name) == k) {
                read = i;
                changed = line.value != value;
            } else if (inFirst) {
                insertAt = i + 1;
            }
        });
    if (!changed)
        return false;
    if (read >= 0) {
        // The key as written, "=" and the blanks after it stay.
        const QString &old = m_lines[read];
        qsizetype at = old.indexOf(u'=') + 1;
        while (at < old.size() && old[at].isSpace())
            ++at;
        m_lines[read] = old.left(at) + value;
    } else if (insertAt >= 0) {
        insertLine(insertAt, key + u'=' + value);
    } else {
        if (!m_lines.isEmpty() && !m_lines.last().trimmed().isEmpty())
            insertLine(m_lines.size(), QString());
        insertLine(m_lines.size(), u'[' + section + u']');
        insertLine(m_lines.size(), key + u'=' + value);
    }
    return true;
}

void IniText::insertLine(qsizetype at, const QString &line)
{
    // A last line without its end gets one before a line follows it.
    if (at == m_lines.size() && !m_ends.isEmpty() && m_ends.last().isEmpty())
        m_ends.last() = m_lineEnd;
    m_lines.insert(at, line);
    m_ends.insert(at, m_lineEnd);
}

bool IniText::storable(const QString &section, const QString &key, const QString &value)
{
    return IsPlainIniText(section) && IsPlainIniText(key) && IsPlainIniText(value) && !section.isEmpty() && !key.isEmpty()
           && !section.contains(u']') && !key.contains(u'=') && !key.startsWith(u';') && !key.startsWith(u'[')
           && value.size() <= kMaxValue;
}

QByteArray IniText::toBytes() const
{
    QString text;
    for (qsizetype i = 0; i < m_lines.size(); ++i)
        text += m_lines[i] + m_ends[i];
    if (m_marked) {
        QStringEncoder encoder(*m_marked, QStringConverter::Flag::WriteBom);
        return encoder.encode(text);
    }
    return m_legacy ? CodePage::toLegacy(text) : text.toUtf8();
}

bool IsPlainIniText(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    return text == text.trimmed();
}
