/*
 * Reads and edits text files of sections and "Key=Value" lines. A lookup goes from filePath()
 * through readLines() to the first matching key. A change reads the lines the same way, edits them
 * in memory with setInLines() and puts a whole new file in place with writeLines(), so comments,
 * unknown lines and their order survive. Names and values are checked before the file is touched.
 */
#include "settingsstore.h"

#include "codepage.h"
#include "savefile.h"
#include "zhqerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <sys/stat.h>

namespace {
QString configRoot()
{
    // Set but empty counts as unset.
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!xdg.isEmpty())
        return xdg;
    return QDir::homePath() + QStringLiteral("/.config");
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

bool isSectionLine(const QString &line, QString *name = nullptr)
{
    const QString t = line.trimmed();
    // Spaces outside and inside the brackets are dropped: "  [ Main ] " names "Main". "[]" passes
    // as a section with an empty name.
    if (t.size() < 2 || !t.startsWith(u'[') || !t.endsWith(u']'))
        return false;
    if (name)
        *name = t.mid(1, t.size() - 2).trimmed();
    return true;
}

// Key of a "Key=Value" line; the value is everything after the first "=", untouched.
bool isKeyLine(const QString &line, QString *key, QString *value)
{
    const qsizetype eq = line.indexOf(u'=');
    // Refuses lines without "=" or beginning with it. A line such as "[a=b]" is a header, so it
    // must not be taken for the key "[a".
    if (eq <= 0 || line.trimmed().startsWith(u';') || isSectionLine(line))
        return false;
    *key = line.left(eq).trimmed();
    *value = line.mid(eq + 1);
    // " =x" gets past the position test but leaves an empty key.
    return !key->isEmpty();
}

QStringList readLines(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as no lines: lookups find nothing, and a first save
    // starts from an empty list.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = CodePage::fromFile(f.readAll());
    // The pair goes first; replacing single "\r" before it would turn each "\r\n" into two line
    // ends.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    QStringList lines = text.split(u'\n');
    // The last line end leaves an empty element after it. writeLines() adds a line end again, so
    // without this the file would grow by a blank line at each save.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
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
    const QStringList lines = readLines(path);
    bool inSection = false;
    for (const QString &line : lines) {
        QString name, k, v;
        // Each header switches the flag anew, so a section that occurs twice is searched in both
        // places, and the first match in the file wins.
        if (isSectionLine(line, &name))
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
        else if (inSection && isKeyLine(line, &k, &v) && k.compare(key, Qt::CaseInsensitive) == 0)
            return v;
    }
    return std::nullopt;
}

QString SettingsStore::get(const QString &application, const QString &section, const QString &key)
{
    return find(application, section, key).value_or(QString());
}

namespace {
void setInLines(QStringList &lines, const QString &section, const QString &key, const QString &value)
{
    checkName(QStringLiteral("section"), section);
    checkName(QStringLiteral("key"), key);
    // "key=value" with a key that starts with ';' is a comment line: the value would be lost.
    if (key.startsWith(u';'))
        throw ZhqError(ErrNo::InvalidCall, QStringLiteral("設定名稱不合法 (key): \"%1\"").arg(key));
    // A line break would split the value into lines that other readers take as keys.
    if (hasLineBreak(value))
        throw ZhqError(ErrNo::InvalidCall, QStringLiteral("設定值不可含換行: [%1] %2").arg(section, key));

    qsizetype sectionAt = -1;  // first matching section header
    qsizetype insertAt = -1;   // after the last key line of that section
    bool inSection = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString name, k, v;
        if (isSectionLine(lines[i], &name)) {
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
            if (inSection && sectionAt < 0) {
                sectionAt = i;
                // A section without keys gets its first one right below the header.
                insertAt = i + 1;
            }
        } else if (inSection) {
            if (isKeyLine(lines[i], &k, &v)) {
                if (k.compare(key, Qt::CaseInsensitive) == 0) {
                    // The key keeps the spelling found in the file, but spaces around it go: "Port
                    // = 80" set to 90 becomes "Port=90".
                    lines[i] = k + u'=' + value;
                    return;
                }
                // With the header at 0, a key at 1 and a blank line at 2, insertAt ends at 2, so a
                // new key joins the others above the blank line. If the section is repeated, the
                // place moves on to its last key there.
                if (sectionAt >= 0 && insertAt <= i)
                    insertAt = i + 1;
            }
        }
    }
    if (sectionAt >= 0) {
        lines.insert(insertAt, key + u'=' + value);
    } else {
        // One blank line sets a new section apart, unless the file is empty or ends with one
        // already.
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines.append(QString());
        lines.append(u'[' + section + u']');
        lines.append(key + u'=' + value);
    }
}

void writeLines(const QString &path, const QStringList &lines)
{
    // The folder must exist first, because QSaveFile makes its temporary file beside the target.
    makeFolder();
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw ZhqError(ErrNo::FileAccess, QStringLiteral("無法寫入設定檔 %1: %2").arg(path, f.errorString()));
    // Set on the new file before it takes the place of the old one.
    if (!f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw ZhqError(ErrNo::FileAccess, QStringLiteral("無法設定設定檔 %1 的權限: %2").arg(path, f.errorString()));
    // join() puts line ends only between lines, so the last one is added here.
    if (!writeWhole(f, (lines.join(u'\n') + u'\n').toUtf8()))
        throw ZhqError(ErrNo::FileAccess, QStringLiteral("無法寫入設定檔 %1: %2").arg(path, f.errorString()));
}
} // namespace

void SettingsStore::save(const QString &application, const QString &section, const QString &key, const QString &value)
{
    // The name is checked before it becomes part of a path.
    checkName(QStringLiteral("application"), application);
    const QString path = filePath(application);
    QStringList lines = readLines(path);
    setInLines(lines, section, key, value);
    writeLines(path, lines);
}

void SettingsStore::blank(const QString &application, const QString &section, const QString &key)
{
    save(application, section, key, QString());
}

void SettingsStore::blank(const QString &application, const QString &section, const QStringList &keys)
{
    checkName(QStringLiteral("application"), application);
    const QString path = filePath(application);
    QStringList lines = readLines(path);
    // A key that is refused throws out of the loop before writeLines(), so either all the keys are
    // blanked in the file or none is.
    for (const QString &key : keys)
        setInLines(lines, section, key, QString());
    writeLines(path, lines);
}
