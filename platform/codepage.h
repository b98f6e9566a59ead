#pragma once
#include <QByteArray>
#include <QString>

// The station's legacy code page ("ANSI" files: settings, logs, CSV copies, headquarters files).
// Big5 (CP950) unless the settings file names another.
namespace CodePage {
// Empty text selects Big5. A name iconv does not know, or a code page that does not keep ASCII
// as single ASCII bytes (UTF-16, UTF-32, EBCDIC), is refused: Big5 applies and the answer is
// false.
bool setLegacy(const QString &name);
QString legacy();
// Characters the code page cannot hold become '?'.
QByteArray toLegacy(const QString &text);
// Text with a byte-order mark (UTF-8, UTF-16, UTF-32) is read in that encoding, valid UTF-8
// as UTF-8, anything else as the legacy code page (legacyUsed tells which).
QString fromFile(const QByteArray &bytes, bool *legacyUsed = nullptr);
QString fromLegacy(const QByteArray &bytes);
// True when every character of text survives the legacy code page.
bool canEncode(const QString &text);

// Decodes a file from headquarters one line at a time: UTF-8 when the file starts with a UTF-8
// byte-order mark, the legacy code page otherwise. Being valid UTF-8 proves nothing (about 900
// Big5 characters are byte pairs that are valid UTF-8 too), so there is no guessing. CR and LF
// are single bytes that no other character uses in either, so the bytes may be cut into lines
// before decoding. Undecodable bytes become U+FFFD.
class HqFileDecoder
{
public:
    // head: the file's first bytes (3 or more, or the whole file when shorter).
    explicit HqFileDecoder(QByteArrayView head);
    ~HqFileDecoder();
    HqFileDecoder(const HqFileDecoder &) = delete;
    HqFileDecoder &operator=(const HqFileDecoder &) = delete;

    bool isUtf8() const { return m_utf8; }
    // How many bytes of the head are the byte-order mark, to be skipped.
    qsizetype markSize() const { return m_utf8 ? 3 : 0; }
    // The bytes encoded in the station's way (an id to find in raw lines), or empty when a
    // character cannot be.
    QByteArray encode(const QString &text) const;
    QString decode(QByteArrayView bytes);

private:
    bool m_utf8 = false;
    void *m_cd = nullptr;   // iconv handle, legacy to UTF-16LE
    QByteArray m_out;
};
}
