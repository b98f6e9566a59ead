#include "platform/codepage.h"

#include <QList>
#include <cstring>
#include <QStringDecoder>
#include <optional>
#include <cerrno>
#include <iconv.h>

namespace {
const char *const kDefault = "CP950";
QString g_name = QString::fromLatin1(kDefault);

// glibc's own CP950 table; ICU's "CP950" is IBM-950 and garbles, so every Microsoft
// spelling of the Big5 code page is sent to glibc under one name.
QByteArray iconvName(const QString &name)
{
    const QString n = name.trimmed().toUpper();
    if (n == u"CP950" || n == u"BIG5" || n == u"WINDOWS-950" || n == u"MS950" || n == u"950"
        || n == u"X-MS-CP950")
        return kDefault;
    bool isNumber = false;
    n.toInt(&isNumber);
    if (isNumber)
        return "CP" + n.toLatin1();
    return n.toLatin1();
}

class Iconv
{
public:
    Iconv(const char *to, const char *from) : m_cd(iconv_open(to, from)) {}
    ~Iconv()
    {
        if (ok())
            iconv_close(m_cd);
    }
    Iconv(const Iconv &) = delete;
    Iconv &operator=(const Iconv &) = delete;
    bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts in; on a unit that cannot be converted, writes replacement and skips
    // skipOnError bytes. Returns false when anything was replaced.
    bool convert(QByteArray in, QByteArray &out, const QByteArray &replacement, size_t skipOnError)
    {
        bool clean = true;
        char *src = in.data();
        size_t left = size_t(in.size());
        out.clear();
        QByteArray buf(4096, Qt::Uninitialized);
        while (true) {
            char *dst = buf.data();
            size_t room = size_t(buf.size());
            const size_t rc = left ? iconv(m_cd, &src, &left, &dst, &room) : iconv(m_cd, nullptr, nullptr, &dst, &room);
            out.append(buf.constData(), buf.size() - qsizetype(room));
            if (rc != size_t(-1)) {
                if (left == 0)
                    break;
                continue;
            }
            if (errno == E2BIG)
                continue;
            // EILSEQ or a truncated sequence at the end
            clean = false;
            out.append(replacement);
            const size_t skip = qMin(skipOnError, left);
            src += skip;
            left -= skip;
            if (left == 0) {
                dst = buf.data();
                room = size_t(buf.size());
                iconv(m_cd, nullptr, nullptr, &dst, &room);
                out.append(buf.constData(), buf.size() - qsizetype(room));
                break;
            }
        }
        return clean;
    }

private:
    iconv_t m_cd;
};

QByteArray toUtf32(const QString &text)
{
    const QList<uint> ucs = text.toUcs4();
    QByteArray bytes;
    bytes.reserve(ucs.size() * 4);
    for (uint c : ucs) {
        const char b[4] = {char(c & 0xff), char((c >> 8) & 0xff), char((c >> 16) & 0xff), char((c >> 24) & 0xff)};
        bytes.append(b, 4);
    }
    return bytes;
}

bool encode(const QString &text, QByteArray &out)
{
    Iconv cd(iconvName(g_name).constData(), "UTF-32LE");
    if (!cd.ok()) {
        out = text.toLatin1();
        return false;
    }
    return cd.convert(toUtf32(text), out, "?", 4);
}

// Logs, settings and headquarters files are parsed and written as ASCII text (CR LF, "=",
// digits, separators), so a code page must hold ASCII as ASCII both ways. Backslash and tilde
// are left out: Japanese and Korean tables put currency signs there.
bool keepsAscii(const QByteArray &name)
{
    QByteArray ascii("\t\r\n");
    for (char c = 0x20; c < 0x7f; ++c) {
        if (c != '\\' && c != '~')
            ascii.append(c);
    }
    QByteArray out;
    Iconv to(name.constData(), "UTF-8");
    if (!to.ok() || !to.convert(ascii, out, "?", 1) || out != ascii)
        return false;
    Iconv from("UTF-8", name.constData());
    return from.ok() && from.convert(ascii, out, "?", 1) && out == ascii;
}
}

bool CodePage::setLegacy(const QString &name)
{
    const QString wanted = name.trimmed();
    g_name = QString::fromLatin1(kDefault);
    if (wanted.isEmpty())
        return true;
    // An unknown name, or one that does not keep ASCII, leaves the station on Big5 rather
    // than writing files nobody can read.
    if (!keepsAscii(iconvName(wanted)))
        return false;
    // Every name of Big5 reads back as CP950, so text already decoded with it stays valid.
    g_name = iconvName(wanted) == kDefault ? QString::fromLatin1(kDefault) : wanted;
    return true;
}

QString CodePage::legacy()
{
    return g_name;
}

QByteArray CodePage::toLegacy(const QString &text)
{
    QByteArray out;
    encode(text, out);
    return out;
}

bool CodePage::canEncode(const QString &text)
{
    QByteArray out;
    return encode(text, out);
}

QString CodePage::fromLegacy(const QByteArray &bytes)
{
    Iconv cd("UTF-8", iconvName(g_name).constData());
    if (!cd.ok())
        return QString::fromLatin1(bytes);
    QByteArray out;
    cd.convert(bytes, out, "\xEF\xBF\xBD", 1);
    return QString::fromUtf8(out);
}

QString CodePage::fromFile(const QByteArray &bytes, bool *legacyUsed)
{
    if (legacyUsed)
        *legacyUsed = false;
    // Windows editors save "Unicode" files as UTF-16 with a byte-order mark.
    const std::optional<QStringConverter::Encoding> marked = QStringConverter::encodingForData(bytes);
    if (marked) {
        QStringDecoder dec(*marked);  // drops the mark
        return dec.decode(bytes);
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    if (legacyUsed)
        *legacyUsed = true;
    return fromLegacy(bytes);
}

CodePage::HqFileDecoder::HqFileDecoder(QByteArrayView head)
    : m_utf8(head.startsWith(QByteArrayView("\xEF\xBB\xBF")))
{
    if (m_utf8)
        return;
    const iconv_t cd = iconv_open("UTF-16LE", iconvName(g_name).constData());
    if (cd != reinterpret_cast<iconv_t>(-1))
        m_cd = cd;
}

CodePage::HqFileDecoder::~HqFileDecoder()
{
    if (m_cd)
        iconv_close(static_cast<iconv_t>(m_cd));
}

QByteArray CodePage::HqFileDecoder::encode(const QString &text) const
{
    if (m_utf8)
        return text.toUtf8();
    QByteArray out;
    return ::encode(text, out) ? out : QByteArray();
}

QString CodePage::HqFileDecoder::decode(QByteArrayView bytes)
{
    if (m_utf8)
        return QString::fromUtf8(bytes);
    if (!m_cd)
        return QString::fromLatin1(bytes);
    const auto cd = static_cast<iconv_t>(m_cd);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // A byte gives at most one UTF-16 unit, or a pair for a character beyond the BMP.
    const qsizetype room = 4 * bytes.size() + 4;
    if (m_out.size() < room)
        m_out.resize(room);
    char *src = const_cast<char *>(bytes.data());
    size_t left = size_t(bytes.size());
    char *dst = m_out.data();
    size_t outLeft = size_t(m_out.size());
    while (left > 0) {
        if (iconv(cd, &src, &left, &dst, &outLeft) != size_t(-1))
            break;
        // EILSEQ, or a character cut short at the end: one replacement, one byte skipped.
        const char16_t replacement = 0xFFFD;
        memcpy(dst, &replacement, 2);
        dst += 2;
        outLeft -= 2;
        ++src;
        --left;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return QString(reinterpret_cast<const QChar *>(m_out.constData()), (dst - m_out.constData()) / 2);
}
