// The settings file module (IniFile) and its users, the program's reader (ReadIni) and the
// per-user settings store, over any file content.
#include "fuzzsupport.h"
#include "platform/inifile.h"
#include "platform/inireader.h"
#include "platform/settingsstore.h"
#include "platform/zhqerror.h"

#include <QDir>
#include <QFile>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzInit();
    return 0;
}

namespace {
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        fuzzFail("cannot write the scratch file", path);
}

// Printable ASCII without the characters that make a line something else than a key line,
// and without outer blanks: such names and values read the same in every code page.
QString plainName(FuzzedDataProvider &fdp, size_t max, bool value = false)
{
    QString out;
    for (const char c : fdp.ConsumeRandomLengthString(max)) {
        if (c >= 0x20 && c < 0x7f && (value || (c != '[' && c != ']' && c != '=' && c != ';')))
            out += QLatin1Char(c);
    }
    return value ? out : out.trimmed();
}

void iniReader(FuzzedDataProvider &fdp)
{
    const QString section = plainName(fdp, 16);
    const QString key = plainName(fdp, 16);
    const QString value = plainName(fdp, 300, true);
    const std::string rest = fdp.ConsumeRemainingBytesAsString();
    const QString path = fuzzScratch() + QStringLiteral("/IDPARAM.INI");

    // Any content: never fails, a value is trimmed and at most 255 characters.
    writeFile(path, QByteArray::fromStdString(rest));
    const QString any = ReadIni(path, section, key);
    if (any.size() > 255 || any != any.trimmed())
        fuzzFail("ReadIni gave an untrimmed or too long value", any);

    // A key set in the first section of the file is read whatever follows.
    if (section.isEmpty() || key.isEmpty())
        return;
    const QByteArray head = '[' + section.toLatin1() + "]\r\n" + key.toLatin1() + '=' + value.toLatin1() + '\n';
    writeFile(path, head + QByteArray::fromStdString(rest));
    const QString read = ReadIni(path, section.toLower(), key.toUpper());
    if (read != value.trimmed().left(255))
        fuzzFail("ReadIni lost a key of the first section", QString::fromLatin1(head) + u"->"_qs + read);
}

// A value set is read back by both readings, every other key reads as before, and an
// unchanged file writes back byte for byte.
void iniFile(FuzzedDataProvider &fdp)
{
    const bool verbatim = fdp.ConsumeBool();
    const QString section = fuzzText(fdp, 16);
    const QString key = fuzzText(fdp, 16);
    const QString value = fuzzText(fdp, 64);
    const QString otherSection = fuzzText(fdp, 16);
    const QString otherKey = fuzzText(fdp, 16);
    const QByteArray bytes = QByteArray::fromStdString(fdp.ConsumeRemainingBytesAsString());
    const auto mode = verbatim ? IniFile::Values::Verbatim : IniFile::Values::Trimmed;
    IniFile ini = IniFile::fromBytes(bytes, mode);
    // A legacy file's undecodable bytes come back as '?', and Big5 text alone may read as
    // UTF-8: only text in its own encoding is held to a round trip.
    if (!ini.legacy() && IniFile::fromBytes(ini.toBytes(), mode).value(otherSection, otherKey) != ini.value(otherSection, otherKey))
        fuzzFail("a file written back unchanged reads otherwise", otherSection + u'/' + otherKey);
    const auto ascii = [](const QString &t) {
        for (QChar c : t)
            if (c.unicode() >= 0x80)
                return false;
        return true;
    };
    if (!ini.storable(section, key, value) || (ini.legacy() && !verbatim && !(ascii(section) && ascii(key) && ascii(value))))
        return;
    const std::optional<QString> before = ini.value(otherSection, otherKey);
    ini.setValue(section, key, value);
    const IniFile again = IniFile::fromBytes(verbatim ? ini.toUtf8() : ini.toBytes(), mode);
    if (again.value(section, key) != value)
        fuzzFail("a value set reads back as other text", u"["_qs + section + u"] "_qs + key + u"="_qs + value);
    const bool same = IniFile::lookupKey(section, key) == IniFile::lookupKey(otherSection, otherKey);
    if (!same && again.value(otherSection, otherKey) != before)
        fuzzFail("setting one value changed another", otherSection + u'/' + otherKey);
}

QString fileText(const QString &app)
{
    QFile f(SettingsStore::filePath(app));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void settingsStore(FuzzedDataProvider &fdp)
{
    const QString section = fuzzText(fdp, 16);
    const QString key = fuzzText(fdp, 16);
    const QString value = fuzzText(fdp, 64);
    const QString otherSection = fuzzText(fdp, 16);
    const QString otherKey = fuzzText(fdp, 16);
    const std::string rest = fdp.ConsumeRemainingBytesAsString();
    const QString app = QStringLiteral("FUZZ");
    QDir().mkpath(QFileInfo(SettingsStore::filePath(app)).path());
    writeFile(SettingsStore::filePath(app), QByteArray::fromStdString(rest));

    const QString before = SettingsStore::get(app, otherSection, otherKey);
    try {
        SettingsStore::save(app, section, key, value);
    } catch (const ZhqError &) {
        return;  // a name or value the file cannot hold
    }
    const QString read = SettingsStore::get(app, section, key);
    if (read != value)
        fuzzFail("a saved value reads back as other text",
                 u"["_qs + section + u"] "_qs + key + u"="_qs + value + u"\n->\n"_qs + read + u"\nfile:\n"_qs + fileText(app));
    const bool same = otherSection.trimmed().compare(section, Qt::CaseInsensitive) == 0
                      && otherKey.trimmed().compare(key, Qt::CaseInsensitive) == 0;
    if (!same && SettingsStore::get(app, otherSection, otherKey) != before)
        fuzzFail("saving one value changed another", otherSection + u'/' + otherKey + u": "_qs + before + u" -> "_qs
                                                        + SettingsStore::get(app, otherSection, otherKey));
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider fdp(data, size);
    switch (fdp.ConsumeIntegralInRange(0, 2)) {
    case 0:
        iniReader(fdp);
        break;
    case 1:
        settingsStore(fdp);
        break;
    default:
        iniFile(fdp);
    }
    return 0;
}
