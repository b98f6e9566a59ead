#include "platform/inifile.h"

#include "platform/codepage.h"

#include <QStringEncoder>

namespace {
constexpr int kMaxValue = 255;

QString folded(const QString &name)
{
    return name.toCaseFolded();
}

bool hasLineBreak(const QString &s)
{
    return s.contains(u'\n') || s.contains(u'\r');
}
} // namespace

// One line as the rules take it.
struct IniFile::Line
{
    enum Kind { Ignored, Section, Entry } kind = Ignored;
    QString name;           // section or key, as written
    QString value;          // of an entry, as read
    qsizetype valueAt = 0;  // of an entry: where its value starts, after the "="
};

IniFile::IniFile(Values values, const QString &newLineEnd) : m_values(values), m_lineEnd(newLineEnd) {}

IniFile::Line IniFile::classify(const QString &raw) const
{
    Line out;
    const QStringView line = QStringView(raw).trimmed();
    if (line.isEmpty() || line.startsWith(u';'))
        return out;
    if (line.startsWith(u'[')) {
        // A header keeps a comment after its "]": "[ZHQ701] ; switches" is the section.
        const qsizetype close = line.indexOf(u']');
        if (close > 0) {
            out.kind = Line::Section;
            out.name = line.mid(1, close - 1).trimmed().toString();
            return out;
        }
    }
    if (line.indexOf(u'=') <= 0)
        return out;
    const qsizetype eq = raw.indexOf(u'=');
    out.kind = Line::Entry;
    out.name = raw.left(eq).trimmed();
    out.valueAt = eq + 1;
    out.value = m_values == Values::Trimmed ? raw.mid(eq + 1).trimmed().left(kMaxValue) : raw.mid(eq + 1);
    return out;
}

// Hands each section header to onSection(line index, folded section) and each key line inside
// a section to onEntry(line index, folded section, line), in file order.
template <typename OnSection, typename OnEntry>
void IniFile::walk(OnSection onSection, OnEntry onEntry) const
{
    QString section;
    bool haveSection = false;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const Line line = classify(m_lines[i]);
        if (line.kind == Line::Section) {
            section = folded(line.name);
            haveSection = true;
            onSection(i, section);
        } else if (line.kind == Line::Entry && haveSection) {
            onEntry(i, section, line);
        }
    }
}

IniFile IniFile::fromBytes(const QByteArray &bytes, Values values, const QString &newLineEnd)
{
    IniFile ini(values, newLineEnd);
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

QString IniFile::lookupKey(const QString &section, const QString &key)
{
    return folded(section) + u'\n' + folded(key);
}

QHash<QString, QString> IniFile::values() const
{
    QHash<QString, QString> out;
    walk([](qsizetype, const QString &) {},
         [&](qsizetype, const QString &section, const Line &line) {
             const QString k = section + u'\n' + folded(line.name);
             if (!out.contains(k))
                 out.insert(k, line.value);
         });
    return out;
}

std::optional<QString> IniFile::value(const QString &section, const QString &key) const
{
    const QString s = folded(section), k = folded(key);
    std::optional<QString> found;
    walk([](qsizetype, const QString &) {},
         [&](qsizetype, const QString &in, const Line &line) {
             if (!found && in == s && folded(line.name) == k)
                 found = line.value;
         });
    return found;
}

bool IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    const QString s = folded(section), k = folded(key);
    qsizetype read = -1;       // the line the key is read from
    qsizetype valueAt = 0;
    qsizetype insertAt = -1;   // after the last key line of the first section of that name
    bool inFirst = false;
    bool changed = true;
    walk(
        [&](qsizetype i, const QString &in) {
            inFirst = in == s && insertAt < 0;
            if (inFirst)
                insertAt = i + 1;
        },
        [&](qsizetype i, const QString &in, const Line &line) {
            if (in != s || read >= 0)
                return;
            if (folded(line.name) == k) {
                read = i;
                valueAt = line.valueAt;
                changed = line.value != value;
            } else if (inFirst) {
                insertAt = i + 1;
            }
        });
    if (!changed)
        return false;
    if (read >= 0) {
        const QString &old = m_lines[read];
        qsizetype at = valueAt;
        if (m_values == Values::Trimmed) {
            while (at < old.size() && old[at].isSpace())
                ++at;
        }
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

void IniFile::insertLine(qsizetype at, const QString &line)
{
    // A last line without its end gets one before a line follows it.
    if (at == m_lines.size() && !m_ends.isEmpty() && m_ends.last().isEmpty())
        m_ends.last() = m_lineEnd;
    m_lines.insert(at, line);
    m_ends.insert(at, m_lineEnd);
}

bool IniFile::storable(const QString &section, const QString &key, const QString &value) const
{
    const auto name = [](const QString &n) { return !n.isEmpty() && !hasLineBreak(n) && n == n.trimmed(); };
    if (!name(section) || !name(key) || section.contains(u']') || key.contains(u'=') || key.startsWith(u';')
        || key.startsWith(u'[') || hasLineBreak(value))
        return false;
    if (m_values == Values::Verbatim)
        return true;
    return IsPlainIniText(section) && IsPlainIniText(key) && IsPlainIniText(value) && value.size() <= kMaxValue;
}

QString IniFile::text() const
{
    QString text;
    for (qsizetype i = 0; i < m_lines.size(); ++i)
        text += m_lines[i] + m_ends[i];
    return text;
}

QByteArray IniFile::toBytes() const
{
    if (m_marked) {
        QStringEncoder encoder(*m_marked, QStringConverter::Flag::WriteBom);
        return encoder.encode(text());
    }
    return m_legacy ? CodePage::toLegacy(text()) : text().toUtf8();
}

QByteArray IniFile::toUtf8() const
{
    const QByteArray utf8 = text().toUtf8();
    return m_marked == QStringConverter::Utf8 ? QByteArray("\xEF\xBB\xBF") + utf8 : utf8;
}

bool IsPlainIniText(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    return text == text.trimmed();
}
