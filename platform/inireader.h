#pragma once
#include <QString>
#include <QStringConverter>
#include <QStringList>
#include <optional>

class QByteArray;

// Value of key in section of a settings file: trimmed, at most 255 characters, empty text for
// anything absent or any failure. Never throws. Lines may end in CR LF, LF or CR; the file may
// be UTF-8, UTF-16 or UTF-32 with a byte-order mark, UTF-8, or the legacy code page.
// A file is parsed once and kept by path; it is read again when its size, time or identity
// on disk changes, or when the legacy code page it was decoded with changes.
// The rules: a line "[name]" opens a section (text after "]" is ignored); "key=value" inside a
// section sets key, the first occurrence winning; blank lines, lines starting with ";" and
// anything else are ignored; names match without regard to letter case.
QString ReadIni(const QString &path, const QString &section, const QString &key);

// True when text has no control character and no outer white space: a value that a settings
// line keeps exactly as it is.
bool IsPlainIniText(const QString &text);

// How many times a settings file has been read from disk so far.
int IniFileReadsForTest();

// A settings file held as its lines, for a tool that changes a few values and writes it back:
// read by ReadIni's rules, so a value set here is the value the program reads, and written in
// the encoding, byte-order mark and line ends it came with. Lines not changed stay as they are.
class IniText
{
public:
    // A new file: the legacy code page, CR LF.
    IniText() = default;
    // Decoded as ReadIni decodes it.
    static IniText fromBytes(const QByteArray &bytes);

    // The value ReadIni reads; nullopt when the key is absent.
    std::optional<QString> value(const QString &section, const QString &key) const;
    // Makes ReadIni read value: the line it reads now is rewritten, or the key is added to the
    // first section of that name, or a new section is added at the end. False, and nothing
    // changed, when ReadIni reads that value already. Names and value must be storable().
    bool setValue(const QString &section, const QString &key, const QString &value);
    // True when ReadIni would read the value back as given under these names: no line
    // break or other control character, no outer blanks, at most 255 characters; names not
    // empty, key without "=" and not starting with ";" or "[", section without "]".
    static bool storable(const QString &section, const QString &key, const QString &value);

    QByteArray toBytes() const;
    // Written in the legacy code page: the file was read in it, or it holds ASCII only and no
    // byte-order mark (as store tools write it).
    bool legacy() const { return m_legacy; }
    const QStringList &lines() const { return m_lines; }

private:
    void insertLine(qsizetype at, const QString &line);

    QStringList m_lines;
    QStringList m_ends;                            // each line's end as read: CR LF, LF, CR or none
    QString m_lineEnd = QStringLiteral("\r\n");  // for new lines: the file's first
    bool m_legacy = true;
    std::optional<QStringConverter::Encoding> m_marked;  // written with this byte-order mark
};
