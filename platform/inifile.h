#pragma once
#include <QHash>
#include <QString>
#include <QStringConverter>
#include <QStringList>
#include <optional>

class QByteArray;

// An INI file held as its lines: the one reading and writing of the settings files that the
// program (ReadIni), the per-user settings store and the set-up command share.
// The rules: a line "[name]" opens a section, whatever follows the "]" (a comment) ignored;
// "key=value" inside a section sets key, the first occurrence winning; blank lines, lines
// starting with ";", key lines before the first section and anything else are ignored; names
// match without regard to letter case. A changed file is written in the encoding, byte-order
// mark and line ends it came with; lines not changed stay byte for byte as they were.
class IniFile
{
public:
    // How a key line's value reads. Trimmed: outer blanks dropped, at most 255 characters (the
    // program's settings files). Verbatim: everything after the first "=" (the per-user store).
    enum class Values { Trimmed, Verbatim };

    // A new file: the legacy code page; new lines end in newLineEnd.
    explicit IniFile(Values values = Values::Trimmed, const QString &newLineEnd = QStringLiteral("\r\n"));
    // Decoded by the settings rules: a byte-order mark names the encoding, else valid UTF-8
    // is UTF-8, else the legacy code page. Lines may end in CR LF, LF or CR; new lines take
    // the file's first line end (newLineEnd when it has none).
    static IniFile fromBytes(const QByteArray &bytes, Values values = Values::Trimmed,
                             const QString &newLineEnd = QStringLiteral("\r\n"));

    // The value as read; nullopt when the key is absent.
    std::optional<QString> value(const QString &section, const QString &key) const;
    // Every value, keyed by lookupKey(section, key): what a reader keeps of the file.
    QHash<QString, QString> values() const;
    static QString lookupKey(const QString &section, const QString &key);

    // Makes value() read value: the line read now is rewritten (the key as written and the
    // "=" kept; Trimmed keeps the blanks after it too), or the key is added after the last key
    // of the first section of that name, or a new section is added at the end. False, and
    // nothing changed, when value() reads that value already. Names and value must be storable().
    bool setValue(const QString &section, const QString &key, const QString &value);
    // True when value() would read the value back as given under these names. Both kinds:
    // names not empty, without line breaks or outer blanks, key without "=" and not starting
    // with ";" or "[", section without "]"; value without line breaks. Trimmed also: no control
    // character anywhere and no outer blanks in the value, at most 255 characters.
    bool storable(const QString &section, const QString &key, const QString &value) const;

    // In the encoding, byte-order mark and line ends the file came with.
    QByteArray toBytes() const;
    // As UTF-8 (with a byte-order mark only when the file had a UTF-8 one), line ends kept.
    QByteArray toUtf8() const;
    // Written in the legacy code page: the file was read in it, or it holds ASCII only and no
    // byte-order mark (as store tools write it).
    bool legacy() const { return m_legacy; }
    const QStringList &lines() const { return m_lines; }

private:
    struct Line;
    Line classify(const QString &raw) const;
    template <typename OnSection, typename OnEntry>
    void walk(OnSection onSection, OnEntry onEntry) const;
    void insertLine(qsizetype at, const QString &line);
    QString text() const;

    Values m_values;
    QStringList m_lines;
    QStringList m_ends;   // each line's end as read: CR LF, LF, CR or none
    QString m_lineEnd;    // for new lines
    bool m_legacy = true;
    std::optional<QStringConverter::Encoding> m_marked;  // read with this byte-order mark
};

// True when text has no control character and no outer white space: a value that a settings
// line keeps exactly as it is.
bool IsPlainIniText(const QString &text);
