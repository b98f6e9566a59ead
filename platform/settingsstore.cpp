#include "platform/settingsstore.h"

#include "platform/inifile.h"
#include "platform/savefile.h"
#include "platform/zhqerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>

#include <sys/stat.h>

namespace {
QString configRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QString folder()
{
    return configRoot() + QStringLiteral("/ZM35");
}

// The store holds the scrambled database password: only its owner may read it. A folder or
// file that another writer left open to others is closed when the store next touches it.
void tighten(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat sb;
    // 077 covers the bits of group and others, and 07700 keeps the owner's and the special bits:
    // 0644 becomes 0600, 0755 becomes 0700. A path that does not exist is passed over, because
    // stat() fails.
    if (::stat(name.constData(), &sb) == 0 && (sb.st_mode & 077) != 0)
        ::chmod(name.constData(), sb.st_mode & 07700);
}

void tightenStore(const QString &file)
{
    tighten(folder());
    tighten(file);
}

// The folder made private from the start, so no file in it is ever open to others.
void makeFolder()
{
    const QString dir = folder();
    // The parent gets ordinary permissions; the store's own folder is left to mkdir() below, which
    // sets the mode as it creates it.
    if (!QDir().mkpath(configRoot()))
        throw ZhqError(ErrNo::FileAccess, QStringLiteral("無法建立設定資料夾: %1").arg(configRoot()));
    // mkdir() also fails when the folder is already there, which is an error only if something
    // other than a folder has the name.
    if (::mkdir(QFile::encodeName(dir).constData(), 0700) != 0 && !QFileInfo(dir).isDir())
        throw ZhqError(ErrNo::FileAccess, QStringLiteral("無法建立設定資料夾: %1").arg(dir));
    tighten(dir);
}

// The whole file; an absent or unreadable one is empty. New lines end in LF, as the store
// has always written them.
IniFile readFile(const QString &path)
{
    QFile f(path);
    return IniFile::fromBytes(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray(), IniFile::Values::Verbatim,
                              QStringLiteral("\n"));
}

bool hasLineBreak(const QString &s)
{
    return s.contains(u'\n') || s.contains(u'\r');
}

void checkName(const QString &what, const QString &name)
{
    // Such names would not read back as written: "=" and brackets change how the line is parsed,
    // and outer spaces are trimmed on reading.
    if (name.trimmed().isEmpty() || hasLineBreak(name) || name.contains(u'=') || name.contains(u'[')
        || name.contains(u']') || name != name.trimmed())
        throw ZhqError(ErrNo::InvalidCall, QStringLiteral("設定名稱不合法 (%1): \"%2\"").arg(what, name));
}
}

QString SettingsStore::filePath(const QString &application)
{
    const QString dir = folder();
    const QString exact = dir + u'/' + application + QStringLiteral(".ini");
    // The exact spelling wins over other letter cases, and it is also the answer for a file yet to
    // be made.
    if (QFile::exists(exact))
        return exact;
    // Another writer may have spelled the application in other letter case.
    const QStringList found = QDir(dir).entryList({QStringLiteral("*.ini")}, QDir::Files);
    for (const QString &name : found) {
        if (name.compare(application + QStringLiteral(".ini"), Qt::CaseInsensitive) == 0)
            return dir + u'/' + name;
    }
    return exact;
}

std::optional<QString> SettingsStore::find(const QString &application, const QString &section, const QString &key)
{
    const QString path = filePath(application);
    tightenStore(path);
    return readFile(path).value(section, key);
}

QString SettingsStore::get(const QString &application, const QString &section, const QString &key)
{
    return find(application, section, key).value_or(QString());
}

namespace {
void setIn(IniFile &ini, const QString &section, const QString &key, const QString &value)
{
    checkName(QStringLiteral("section"), section);
    checkName(QStringLiteral("key"), key);
    // "key=value" with a key that starts with ';' is a comment line: the value would be lost.
    if (key.startsWith(u';'))
        throw ZhqError(ErrNo::InvalidCall, QStringLiteral("設定名稱不合法 (key): \"%1\"").arg(key));
    // A line break would split the value into lines that other readers take as keys.
    if (hasLineBreak(value))
        throw ZhqError(ErrNo::InvalidCall, QStringLiteral("設定值不可含換行: [%1] %2").arg(section, key));
    Q_ASSERT(ini.storable(section, key, value));
    ini.setValue(section, key, value);
}

void writeFile(const QString &path, const IniFile &ini)
{
    makeFolder();
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw ZhqError(ErrNo::FileAccess, QStringLiteral("無法寫入設定檔 %1: %2").arg(path, f.errorString()));
    // Set on the new file before it takes the place of the old one.
    if (!f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw ZhqError(ErrNo::FileAccess, QStringLiteral("無法設定設定檔 %1 的權限: %2").arg(path, f.errorString()));
    if (!writeWhole(f, ini.toUtf8()))
        throw ZhqError(ErrNo::FileAccess, QStringLiteral("無法寫入設定檔 %1: %2").arg(path, f.errorString()));
}
} // namespace

void SettingsStore::save(const QString &application, const QString &section, const QString &key, const QString &value)
{
    checkName(QStringLiteral("application"), application);
    const QString path = filePath(application);
    IniFile ini = readFile(path);
    setIn(ini, section, key, value);
    writeFile(path, ini);
}

void SettingsStore::blank(const QString &application, const QString &section, const QString &key)
{
    save(application, section, key, QString());
}

void SettingsStore::blank(const QString &application, const QString &section, const QStringList &keys)
{
    checkName(QStringLiteral("application"), application);
    const QString path = filePath(application);
    IniFile ini = readFile(path);
    for (const QString &key : keys)
        setIn(ini, section, key, QString());
    writeFile(path, ini);
}
