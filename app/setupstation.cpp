// zhq701-setup-station: lays out a store station and points it at the store database.
// Everything the options say is checked, and the database is opened and read, before the
// first change, so a refusal leaves the station, the database and the settings as they were.
// Every write is skipped when the value is already there, so a second run changes nothing.
// Beside the store connection (ID_KIT ADOCntStr, DBPWD) it records the menu database for
// zhq701-signon (ID_KIT MenuCntStr, MenuPWD: see menuusers.h).
// On a station already set up, the store connection is the one the settings hold: a run names
// only what it changes. DAT and LOG may be links (the package's point to /var/opt): they stay
// links, their targets are made.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QTextStream>
#include <QTranslator>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <optional>

#include "database/basadodb.h"
#include "database/dbtransaction.h"
#include "database/matlistfile.h"
#include "database/matlistload.h"
#include "database/menuusers.h"
#include "database/paramtable.h"
#include "database/sqlscript.h"
#include "platform/codepage.h"
#include "platform/dbconnection.h"
#include "platform/inifile.h"
#include "platform/inireader.h"
#include "platform/recordset.h"
#include "platform/savefile.h"
#include "platform/settingsstore.h"
#include "platform/zhqerror.h"
#include "station/station.h"

namespace {

// File name of the program in PROG and beside this command. In upper case it is also the program
// id that menu rights are set for.
const QString kProgram = QStringLiteral("ZHQ701");
// Copied into PROG when the station has none. Unlike the program, a copy already there is kept
// even if its bytes differ.
const QString kCatalogue = QStringLiteral("IDMSG.MDB");
// The accepted values of --date-pattern, compared letter for letter: "YYYY/MM/DD" passes and
// "yyyy/mm/dd" is refused.
const QStringList kDatePatterns = {QStringLiteral("YYYY/MM/DD"), QStringLiteral("YY/MM/DD"), QStringLiteral("CC/MM/DD"),
                                   QStringLiteral("YYYY/MM"), QStringLiteral("YYMMDD"), QStringLiteral("CCMMDD")};

// Progress goes to standard output and complaints to standard error, so a calling script can keep
// the two apart.
void say(const QString &text)
{
    std::fputs(qPrintable(text + u'\n'), stdout);
}

// The command's name stands before the first line alone. A refusal that joins several errors
// prints the rest below it without the prefix.
void complain(const QString &text)
{
    std::fputs(qPrintable(QStringLiteral("zhq701-setup-station: ") + text + u'\n'), stderr);
}

// Thrown when the run cannot go on, with text meant for the user. It does not derive from
// std::exception, so the handlers for std::exception in run let it pass, and main turns it into
// exit code 2.
struct Refusal
{
    QString text;
};

// Everything one run is to do, worked out by makePlan before the first change. run and Applier
// read it and do not alter it, so a new option needs its checks in makePlan and its value here.
struct Plan
{
    // An absolute path once makePlan has returned. An empty one is refused there, so the path
    // building in run can rely on it.
    QString station;
    QString programSource;   // copied into PROG when the station's program differs
    QString catalogueSource; // copied into PROG when the station has none
    std::map<QString, QString> param;   // [PARAM] keys to set
    std::map<QString, QString> zhq701;  // [ZHQ701] keys to set
    // The system code under which the connection settings are stored and looked up. A different
    // --apid therefore reads and writes a different connection in the same settings files.
    QString apid = QStringLiteral("ZM");
    QString storeId;
    bool sqlite = false;
    QString sqliteFile;
    QString connText;  // as stored: without the password
    QString password;
    QString owner;
    // This and gid hold a real account only when owner is set and was found. Applier::own returns
    // before using them when there is no owner.
    uid_t uid = 0;
    gid_t gid = 0;
    // The owner's .config folder; empty without --owner, in which case run does not make it.
    QString configHome;
    IniFile ini;              // IDPARAM.INI as it is to be
    // Holds the rows already read and checked. No value means --materials was not given, which is
    // not the same as a list without rows.
    std::optional<MatListFile> materials;
    bool materialsReplace = false;
    bool menuWork = false;    // a user to add, change or remove, or rights to set
    MenuRequest menu;
    // Filled in only for an SQLite store with menu work to do. The menu connection saved at the
    // end of run is needed without menu work too, so it builds the path from the station instead.
    QString menuFile;         // the SQLite menu database beside an SQLite store
    bool iniChanged = false;  // to be written: a value differs, or there is no file yet
    std::map<QString, QString> hq; // "ZMSendZHQ"/"FTP" settings of the exchange to write
};

// The station must be known by now: with an empty one this would name /DAT/IDPARAM.INI at the root
// of the file system. The callers in makePlan test for that first.
QString iniPath(const Plan &p)
{
    return p.station + QStringLiteral("/DAT/IDPARAM.INI");
}

// ---- checks ----

// The nearest folder that exists on the way up to path (path itself when it does); a link
// whose target is missing leads on to its target, where the folder is to be made.
QString nearestExisting(const QString &path)
{
    // Example: for /srv/st/DAT with only /srv present, the walk goes from /srv/st/DAT to /srv/st
    // to /srv and returns /srv. It ends at the root at the latest, because the root is its own
    // parent.
    QString at = QFileInfo(path).absoluteFilePath();
    for (int links = 0; !QFileInfo::exists(at) && QFileInfo(at).absolutePath() != at;) {
        const QFileInfo info(at);
        // The count stops links that point at each other. After 39 links the walk takes the parent
        // folder instead, so it still comes to an end.
        at = info.isSymLink() && ++links < 40 ? info.symLinkTarget() : info.absolutePath();
    }
    return at;
}

// Root makes what a link points to only when no other user could have placed the link: the
// link and the folder holding it are root's, and that folder is closed to others. A user's
// link would otherwise have root make, and hand to --owner, a folder anywhere.
bool linkOfRoot(const QString &link)
{
    // lstat looks at the link itself, where stat would look at its target. The folder is examined
    // with stat, so a folder reached through a link is judged by the real one.
    struct stat ls, ds;
    const QByteArray path = QFile::encodeName(link);
    const QByteArray dir = QFile::encodeName(QFileInfo(link).absolutePath());
    // A failing call counts as "not root's", which leads to a refusal. A folder that its group or
    // others may write to fails as well, even with the sticky bit set, as /tmp has.
    return ::lstat(path.constData(), &ls) == 0 && ls.st_uid == 0 && ::stat(dir.constData(), &ds) == 0
        && ds.st_uid == 0 && (ds.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The folder path is, or can be made, and can take new files.
bool folderWritable(const QString &path)
{
    // Making an entry in a folder takes both write and search permission, so the two are asked for
    // together. If the nearest existing item is a file, nothing can be made below it and the
    // answer is no.
    const QFileInfo at(nearestExisting(path));
    return at.isDir() && ::access(QFile::encodeName(at.absoluteFilePath()).constData(), W_OK | X_OK) == 0;
}

// The file can be written or made, in a folder that takes the new copy beside it.
bool fileWritable(const QString &path)
{
    // An existing item must be a regular file. The folder counts even when the file itself can be
    // written: QSaveFile puts its new copy there before renaming it, and SQLite keeps its journal
    // beside the database.
    const QFileInfo info(path);
    if (info.exists() && (!info.isFile() || ::access(QFile::encodeName(path).constData(), W_OK) != 0))
        return false;
    return folderWritable(info.absolutePath());
}

// Takes the password out of the connection entries and returns it, so that the text joined from
// them afterwards can be stored and shown without it. With --password-file the first line of that
// file is used instead.
QString password(const QCommandLineParser &args, QList<QPair<QString, QString>> &entries, QStringList &errors)
{
    QString pw;
    bool inText = false;
    // Going backwards keeps the indexes still to be visited right while entries are removed. The
    // first match met is the last one written, and it wins: "Password=a;PWD=b" gives b, and both
    // entries are dropped.
    for (qsizetype i = entries.size() - 1; i >= 0; --i) {
        if (entries[i].first.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0
            || entries[i].first.compare(QLatin1String("PWD"), Qt::CaseInsensitive) == 0) {
            if (!inText)
                pw = entries[i].second;
            inText = true;
            entries.removeAt(i);
        }
    }
    if (!args.isSet(QStringLiteral("password-file")))
        return pw;
    // Reading goes on after this error so that an unreadable file is reported in the same run. The
    // recorded error already keeps the plan from being used.
    if (inText)
        errors << QStringLiteral("密碼只能在連線文字或 --password-file 擇一提供");
    const QString file = args.value(QStringLiteral("password-file"));
    QFile f;
    const bool ok = file == QLatin1String("-") ? f.open(stdin, QIODevice::ReadOnly) : (f.setFileName(file), f.open(QIODevice::ReadOnly));
    if (!ok) {
        errors << QStringLiteral("無法讀取密碼檔 %1").arg(file);
        return {};
    }
    // Only line ends are cut off, so a file written with CR LF works and blanks at either end stay
    // part of the password. An empty file gives an empty password.
    pw = QString::fromUtf8(f.readLine());
    while (pw.endsWith(u'\n') || pw.endsWith(u'\r'))
        pw.chop(1);
    return pw;
}

// Puts parsed entries back into one connection text. A value that holds a semicolon, starts with a
// quote or has blanks at its ends is quoted, with inner double quotes doubled: the value a;"b is
// written as "a;""b".
QString joinEntries(const QList<QPair<QString, QString>> &entries)
{
    QStringList parts;
    for (const auto &[key, value] : entries) {
        QString v = value;
        if (v.contains(u';') || v.startsWith(u'"') || v.startsWith(u'\'') || v != v.trimmed())
            v = u'"' + v.replace(u"\""_qs, u"\"\""_qs) + u'"';
        parts << key + u'=' + v;
    }
    return parts.join(u';');
}

// The first entry with that key wins, whatever its case. A missing key and an empty value both
// come back empty, and the callers treat the two alike.
QString entry(const QList<QPair<QString, QString>> &entries, const QString &key)
{
    for (const auto &[k, v] : entries) {
        if (k.compare(key, Qt::CaseInsensitive) == 0)
            return v;
    }
    return {};
}

// The station the command sits in when it runs from a station's program folder.
QString defaultStation()
{
    // Works for a command in <station>/PROG. Resolving the path removes the "..", and anywhere
    // else the result is empty, which makes --station necessary.
    const QDir dir(QCoreApplication::applicationDirPath());
    if (dir.dirName().compare(QLatin1String("PROG"), Qt::CaseInsensitive) == 0)
        return QFileInfo(dir.absolutePath() + QStringLiteral("/..")).canonicalFilePath();
    return {};
}

// The station's folders and files can take what the plan writes, and IDPARAM.INI as it is to
// be, read by the program's own rules.
void checkStation(Plan &p, QStringList &errors)
{
    const QString prog = p.station + QStringLiteral("/PROG");
    const QString dat = p.station + QStringLiteral("/DAT");
    // Set when at least one of the three folders is missing. New entries are then made in the
    // station folder, so that has to be writable or creatable as well.
    bool layOut = false;
    for (const QString &f : {prog, dat, p.station + QStringLiteral("/LOG")}) {
        // exists() follows links, so a link whose target is missing counts as not existing, and
        // isSymLink() tells it from a plain gap. The tests run from the most basic to the most
        // special, so one folder gives at most one message here.
        const QFileInfo info(f);
        if (info.exists() && !info.isDir())
            errors << QStringLiteral("%1 不是資料夾").arg(f);
        else if (!info.exists() && info.isSymLink() && ::geteuid() == 0 && !linkOfRoot(f))
            errors << QStringLiteral("%1 是別的使用者所建立的連結: 以 root 執行時不建立它所指的 %2; 請先建立該資料夾, 或移除連結")
                          .arg(f, info.symLinkTarget());
        else if (!info.exists() && info.isSymLink() && !folderWritable(info.symLinkTarget()))
            errors << QStringLiteral("無法建立 %1 (%2 連結到的資料夾)").arg(info.symLinkTarget(), f);
        layOut = layOut || !info.exists();
    }
    if (layOut && !folderWritable(p.station))
        errors << QStringLiteral("無法建立站台資料夾於 %1").arg(p.station);
    if ((!p.programSource.isEmpty() || !p.catalogueSource.isEmpty()) && !folderWritable(prog))
        errors << QStringLiteral("無法寫入 %1").arg(prog);

    const QString path = iniPath(p);
    const QFileInfo info(path);
    // Without a readable settings file the tests below would work on empty contents and could plan
    // to write over what is there, so both failures leave at once.
    if (info.exists() && !info.isFile()) {
        errors << QStringLiteral("%1 不是檔案").arg(path);
        return;
    }
    if (info.exists()) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            errors << QStringLiteral("無法讀取 %1").arg(path);
            return;
        }
        // The station's present contents are the starting point. The options are laid over them
        // below, so keys that no option names keep their values when the file is written.
        p.ini = IniFile::fromBytes(f.readAll());
    }
    // A station without the file gets one even when no option sets a value in it.
    p.iniChanged = !info.exists();
    // Merges one group of keys into the settings in memory. Storability is tested before the value
    // is set, and setValue reports whether the value was new, which is what makes a repeated run
    // leave the file alone.
    const auto set = [&](const QString &section, const std::map<QString, QString> &values) {
        for (const auto &[key, value] : values) {
            if (!p.ini.storable(section, key, value))
                errors << QStringLiteral("[%1] %2 的值無法存入 IDPARAM.INI (最多 255 字): %3").arg(section, key, value);
            else if (p.ini.setValue(section, key, value))
                p.iniChanged = true;
        }
    };
    set(QStringLiteral("PARAM"), p.param);
    set(QStringLiteral("ZHQ701"), p.zhq701);
    // Write access matters only if something is to be written, so a run that changes nothing in a
    // read-only IDPARAM.INI still passes.
    if (p.iniChanged && !fileWritable(path))
        errors << QStringLiteral("無法寫入 %1").arg(path);

    // The per-user connection settings (of --owner when given).
    for (const char *app : {"SYS", "ID_KIT"}) {
        // The path depends on XDG_CONFIG_HOME, which makePlan has by now pointed at the owner's
        // folder. Called earlier, this would test the settings of the user running the command.
        const QString store = SettingsStore::filePath(QString::fromLatin1(app));
        if (!fileWritable(store))
            errors << QStringLiteral("無法寫入連線設定 %1").arg(store);
    }
}

// The first line of a password file, "-" standard input; errors when it cannot be had.
QString passwordLine(const QString &file, const QString &option, QStringList &errors)
{
    // Only line ends are cut, so blanks count as part of the password. An unreadable file returns
    // an empty text, to which the callers add their own message about an empty password.
    QFile f;
    const bool ok = file == QLatin1String("-") ? f.open(stdin, QIODevice::ReadOnly) : (f.setFileName(file), f.open(QIODevice::ReadOnly));
    if (!ok) {
        errors << QStringLiteral("無法讀取 %1 的密碼檔 %2").arg(option, file);
        return {};
    }
    QString pw = QString::fromUtf8(f.readLine());
    while (pw.endsWith(u'\n') || pw.endsWith(u'\r'))
        pw.chop(1);
    return pw;
}

// The menu database's user and rights options.
void menuOptions(const QCommandLineParser &args, Plan &p, QStringList &errors)
{
    // Must run after the database options: it relies on p.sqlite, p.station and p.apid being
    // settled. For a PostgreSQL store the tests against existing users are left to
    // CheckMenuRequest in run.
    const auto isSet = [&](const char *o) { return args.isSet(QString::fromLatin1(o)); };
    const auto value = [&](const char *o) { return args.value(QString::fromLatin1(o)); };
    p.menuWork = isSet("user") || isSet("remove-user") || isSet("rights");
    // No value means the option was not given, so that detail of the user is not asked to change.
    // A bad value is still returned, but the error recorded with it stops the plan. The width is
    // counted in UTF-16 units.
    const auto name = [&](const char *option, int width) -> std::optional<QString> {
        if (!isSet(option))
            return std::nullopt;
        const QString v = value(option);
        if (v.isEmpty() || !IsPlainIniText(v) || v.size() > width)
            errors << QStringLiteral("--%1 須為 1 到 %2 字、不含控制字元、前後無空白的文字").arg(QString::fromLatin1(option)).arg(width);
        return v;
    };
    // Here an absent option becomes an empty text, and empty means there is no user to add or
    // remove. Name and group stay optional, because "not given" has to differ from a value.
    p.menu.userId = name("user", 20).value_or(QString());
    p.menu.removeUserId = name("remove-user", 20).value_or(QString());
    p.menu.userName = name("user-name", 50);
    p.menu.group = name("group", 20);
    p.menu.apid = p.apid;
    p.menu.progId = kProgram.toUpper();
    // Letters are raised to upper case first, so "rq" is taken as "RQ". An empty text passes too
    // and is a request of its own: the group then has none of the rights, while leaving the option
    // out leaves rights untouched.
    if (isSet("rights")) {
        static const QRegularExpression letters(QStringLiteral("^[RAQUDP]*$"));
        const QString r = value("rights").toUpper();
        if (!letters.match(r).hasMatch())
            errors << QStringLiteral("--rights 須為 R、A、Q、U、D、P 的組合 (執行、新增、查詢、修改、刪除、列印)");
        p.menu.rights = r;
    }
    if (isSet("user-password-file")) {
        if (!isSet("user"))
            errors << QStringLiteral("--user-password-file 須與 --user 一起使用");
        // Standard input can be read for one password only. By this point password() may already
        // have taken its line, so a second reader would get the wrong text or none.
        if (value("user-password-file") == QLatin1String("-") && value("password-file") == QLatin1String("-"))
            errors << QStringLiteral("--password-file 與 --user-password-file 不可都讀標準輸入");
        const QString pw = passwordLine(value("user-password-file"), QStringLiteral("--user-password-file"), errors);
        if (pw.isEmpty())
            errors << QStringLiteral("使用者密碼不可為空");
        p.menu.password = pw;
    }
    // --group is also the group that --rights applies to, so it makes sense without --user when
    // rights are given.
    if ((isSet("user-name") || isSet("group")) && !isSet("user") && !isSet("rights"))
        errors << QStringLiteral("--user-name 與 --group 須與 --user 一起使用");
    if (!p.menu.userId.isEmpty() && p.menu.userId == p.menu.removeUserId)
        errors << QStringLiteral("--user 與 --remove-user 不可為同一使用者");
    // The SQLite menu lives in its own file beside the store. When that file is absent, run does
    // not call CheckMenuRequest before its changes, so what a first user or first rights need is
    // tested here.
    if (p.sqlite && p.menuWork) {
        p.menuFile = p.station + QStringLiteral("/DAT/IDMENU.db");
        if (QFileInfo::exists(p.menuFile) && !isSqliteFile(p.menuFile))
            errors << QStringLiteral("%1 已存在且不是 SQLite 資料庫").arg(p.menuFile);
        // A new menu file holds no user: the new one needs all.
        if (!QFileInfo::exists(p.menuFile) && !p.menu.userId.isEmpty() && (!p.menu.group || !p.menu.password))
            errors << QStringLiteral("新使用者 %1 須以 --group 指定群組並以 --user-password-file 提供密碼").arg(p.menu.userId);
        if (!QFileInfo::exists(p.menuFile) && p.menu.rights && !p.menu.group)
            errors << QStringLiteral("權限須有群組: 請以 --group 指定");
    }
}

// ---- the headquarters exchange's server (--hq-*) ----

const QString kHqSettingsApp = QStringLiteral("ZMSendZHQ");
// Section under which run stores each entry of p.hq, with the map key as the setting's name.
const QString kHqSettingsSection = QStringLiteral("FTP");

// The exchange's server, account and trust files as the exchange reads them: FtpHostIP with its
// scheme, FtpUserName, FtpPassword as read, and the CA and known-hosts files as full paths.
void hqOptions(const QCommandLineParser &args, Plan &p, QStringList &errors)
{
    // Each value enters p.hq only after passing its test, and run saves just what the map holds.
    // Options left out therefore keep the server, account or files saved before.
    const auto isSet = [&](const char *name) { return args.isSet(QString::fromLatin1(name)); };
    const auto value = [&](const char *name) { return args.value(QString::fromLatin1(name)); };
    if (isSet("hq-url")) {
        const QString url = value("hq-url");
        static const QRegularExpression form(QStringLiteral("^((s?ftp|ftps)://)?[^\\s/@?#%]+/?$"),
                                             QRegularExpression::CaseInsensitiveOption);
        if (!form.match(url).hasMatch())
            errors << QStringLiteral("--hq-url 須為 主機[:埠], ftp://、ftps:// 或 sftp:// 加上 主機[:埠]");
        else
            p.hq[QStringLiteral("FtpHostIP")] = url;
    }
    if (isSet("hq-user")) {
        const QString user = value("hq-user");
        if (user.isEmpty() || !IsPlainIniText(user))
            errors << QStringLiteral("--hq-user 須為不含控制字元、前後無空白的非空文字");
        else
            p.hq[QStringLiteral("FtpUserName")] = user;
    }
    if (isSet("hq-password-file")) {
        // The value of an option that was not given is empty, so these comparisons need no isSet
        // test. The first reader would take the line that the second one waits for.
        if (value("hq-password-file") == QLatin1String("-")
            && (value("password-file") == QLatin1String("-") || value("user-password-file") == QLatin1String("-")))
            errors << QStringLiteral("只能有一個密碼從標準輸入讀取");
        const QString pw = passwordLine(value("hq-password-file"), QStringLiteral("--hq-password-file"), errors);
        // This password is saved as a settings value just as it was read, so it must meet the
        // rules for such a value: no control characters and no blanks at its ends.
        if (pw.isEmpty() || !IsPlainIniText(pw))
            errors << QStringLiteral("總公司連線密碼須為不含控制字元、前後無空白的非空文字");
        else
            p.hq[QStringLiteral("FtpPassword")] = pw;
    }
    // A relative name is taken from the current folder, unlike --logo and --sqlite, which start
    // from DAT. The full path is stored so that the exchange finds the file from whatever folder
    // it is started in.
    const auto trustFile = [&](const char *option, const QString &key) {
        if (!isSet(option))
            return;
        const QString path = QFileInfo(value(option)).absoluteFilePath();
        if (value(option).isEmpty() || !QFileInfo(path).isFile() || !QFileInfo(path).isReadable() || !IsPlainIniText(path))
            errors << QStringLiteral("--%1: 無法讀取檔案 %2").arg(QString::fromLatin1(option), value(option));
        else
            p.hq[key] = path;
    };
    trustFile("hq-ca-file", QStringLiteral("FtpCAFile"));
    trustFile("hq-known-hosts", QStringLiteral("FtpKnownHosts"));
}

// Root without --owner on a station whose DAT belongs to a user: the new and rewritten files
// would be root's and the connection root's, and the program, run by that user, could not
// write them. Refused, naming the option that keeps them the user's.
void ownerRule(const Plan &p, QStringList &errors)
{
    // Does nothing when an owner was named, even an unknown one, since that has its own error. A
    // user other than root makes files of their own anyway.
    if (!p.owner.isEmpty() || p.station.isEmpty() || geteuid() != 0)
        return;
    const QString dat = p.station + QStringLiteral("/DAT");
    struct stat sb;
    // stat follows a link, so a DAT that points elsewhere is judged by the folder it leads to. A
    // missing DAT or one belonging to root gives no reason to ask for an owner.
    if (::stat(QFile::encodeName(dat).constData(), &sb) != 0 || sb.st_uid == 0)
        return;
    // An id without an account entry, as on a disk brought from another machine, is shown as its
    // number.
    const passwd *pw = getpwuid(sb.st_uid);
    const QString user = pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(sb.st_uid);
    errors << QStringLiteral("%1 屬於使用者 %2: 以 root 執行時請加上 --owner %2, 檔案才會仍歸 %2 所有, 連線設定也才會讀寫 %2 的 ~/.config/ZM35")
                  .arg(dat, user);
}

// Turns the options into a checked Plan or throws one Refusal listing the errors found. The order
// matters: the code page and IniFile come before values are encoded or scrambled, the owner before
// the connection settings are read, and the store database before the menu options.
Plan makePlan(const QCommandLineParser &args)
{
    QStringList errors;
    Plan p;
    // The option wins over the folder the command sits in. The path is then made absolute, so
    // later steps do not depend on the current folder.
    p.station = args.isSet(QStringLiteral("station")) ? args.value(QStringLiteral("station")) : defaultStation();
    if (p.station.isEmpty()) {
        errors << QStringLiteral("請以 --station 指定站台資料夾");
    } else {
        p.station = QFileInfo(p.station).absoluteFilePath();
        const QFileInfo info(p.station);
        if (info.exists() && !info.isDir())
            errors << QStringLiteral("站台 %1 不是資料夾").arg(p.station);
    }

    // The station's own code page and scrambling key apply when it already has a settings file.
    if (!p.station.isEmpty()) {
        // Must come before the canEncode and Encrypt calls below, which work with the page set
        // here. An unsupported page is an error, because the station's texts could not be handled
        // reliably without it.
        const QString codePage = ReadIni(iniPath(p), QStringLiteral("PARAM"), QStringLiteral("CodePage"));
        if (!CodePage::setLegacy(codePage))
            errors << QStringLiteral("IDPARAM.INI 的字碼頁 %1 不受支援").arg(codePage);
        st().IniFile = iniPath(p);
    }

    // Takes one free text for [PARAM]. The text has to fit on one settings line and in the
    // station's code page; characters the page lacks could not be stored. It enters the plan only
    // after both tests.
    const auto text = [&](const char *option, const QString &key) {
        const QString name = QString::fromLatin1(option);
        if (!args.isSet(name))
            return;
        const QString value = args.value(name);
        if (value.isEmpty() || !IsPlainIniText(value))
            errors << QStringLiteral("--%1 須為不含控制字元、前後無空白的非空文字").arg(name);
        else if (!CodePage::canEncode(value))
            errors << QStringLiteral("--%1 有字碼頁 %2 無法表示的字元: %3").arg(name, CodePage::legacy(), value);
        else
            p.param[key] = value;
    };
    text("store-name", QStringLiteral("CustName"));
    text("company-name", QStringLiteral("CorpName"));
    if (args.isSet(QStringLiteral("date-pattern"))) {
        const QString pattern = args.value(QStringLiteral("date-pattern"));
        if (!kDatePatterns.contains(pattern))
            errors << QStringLiteral("--date-pattern 須為 %1 之一").arg(kDatePatterns.join(QStringLiteral(", ")));
        else
            p.param[QStringLiteral("Calendar")] = pattern;
    }
    if (args.isSet(QStringLiteral("logo"))) {
        const QString logo = args.value(QStringLiteral("logo"));
        // A relative name starts from DAT, an absolute one stays as it is: with station /srv/s1,
        // "logo.png" becomes /srv/s1/DAT/logo.png. The tests run on the full path, since that is
        // what gets stored.
        const QString path = p.station.isEmpty() ? logo : QFileInfo(QDir(p.station + QStringLiteral("/DAT")), logo).absoluteFilePath();
        if (logo.isEmpty() || !IsPlainIniText(path) || !CodePage::canEncode(path))
            errors << QStringLiteral("--logo 須為圖檔路徑");
        else if (!QFileInfo(path).isFile() || !QFileInfo(path).isReadable())
            errors << QStringLiteral("找不到標誌圖檔 %1").arg(path);
        else
            p.param[QStringLiteral("LogoFile")] = path;
    }
    // Accepts y and n as well and stores them in upper case, so "y" and a stored "Y" do not count
    // as a difference.
    const auto flag = [&](const char *option, const QString &key) {
        const QString name = QString::fromLatin1(option);
        if (!args.isSet(name))
            return;
        const QString value = args.value(name).toUpper();
        if (value != QLatin1String("Y") && value != QLatin1String("N"))
            errors << QStringLiteral("--%1 須為 Y 或 N").arg(name);
        else
            p.zhq701[key] = value;
    };
    flag("ordering", QStringLiteral("Ordering"));
    flag("hq-exchange", QStringLiteral("HQExchange"));

    // Shared by the store id and the system code. The system code becomes a key in the settings
    // files, so letters with a meaning there, such as "=" or "[", are kept out.
    static const QRegularExpression idPattern(QStringLiteral("^[A-Za-z0-9_-]{1,20}$"));
    if (args.isSet(QStringLiteral("store-id"))) {
        p.storeId = args.value(QStringLiteral("store-id"));
        if (!idPattern.match(p.storeId).hasMatch())
            errors << QStringLiteral("--store-id 須為 1 到 20 個英數字、底線或減號");
    }
    if (args.isSet(QStringLiteral("apid"))) {
        p.apid = args.value(QStringLiteral("apid"));
        if (!idPattern.match(p.apid).hasMatch())
            errors << QStringLiteral("--apid 須為 1 到 20 個英數字、底線或減號");
    }

    if (args.isSet(QStringLiteral("owner"))) {
        p.owner = args.value(QStringLiteral("owner"));
        // The result points to storage that later account lookups reuse, so what is needed is
        // copied out right here. A user who is not root may still name themselves, which changes
        // nothing about the ownership.
        const passwd *pw = getpwnam(p.owner.toLocal8Bit().constData());
        if (!pw)
            errors << QStringLiteral("沒有使用者 %1").arg(p.owner);
        else if (geteuid() != 0 && pw->pw_uid != geteuid())
            errors << QStringLiteral("--owner 須以 root 執行");
        else {
            p.uid = pw->pw_uid;
            p.gid = pw->pw_gid;
            p.configHome = QString::fromLocal8Bit(pw->pw_dir) + QStringLiteral("/.config");
            // From here on the store is that user's.
            qputenv("XDG_CONFIG_HOME", QFile::encodeName(p.configHome));
        }
    }

    // Needs p.owner, and comes before the store settings are read because it concerns whose
    // settings those are.
    ownerRule(p, errors);

    // Not constant: when neither option is given, a connection found in the settings sets one of
    // these and its argument. The two blocks below then check it just like one typed on the
    // command line.
    bool sqlite = args.isSet(QStringLiteral("sqlite"));
    bool pg = args.isSet(QStringLiteral("postgresql"));
    QString sqliteArg = args.value(QStringLiteral("sqlite"));
    QString pgArg = args.value(QStringLiteral("postgresql"));
    // Has a value only when a stored PostgreSQL connection is taken over. That way an empty stored
    // password can be told from no stored connection.
    std::optional<QString> storedPassword;
    if (sqlite && pg) {
        errors << QStringLiteral("請指定門市資料庫: --sqlite 檔案 或 --postgresql 連線 (擇一)");
    } else if (!sqlite && !pg && !p.station.isEmpty() && QFileInfo::exists(iniPath(p))) {
        // A station already set up keeps the connection its settings hold, as the program reads it.
        const QString stored = SettingsStore::get(QStringLiteral("ID_KIT"), QStringLiteral("ADOCntStr"), p.apid);
        // The lookup uses p.apid, so --apid has to be read before this point. With a code that has
        // no connection yet, the run asks for --sqlite or --postgresql.
        const QList<QPair<QString, QString>> entries = DbConnection::parse(stored);
        if (stored.isEmpty()) {
            errors << QStringLiteral("%1 沒有系統 %2 的門市資料庫連線: 請指定 --sqlite 檔案 或 --postgresql 連線")
                          .arg(SettingsStore::filePath(QStringLiteral("ID_KIT")), p.apid);
        } else if (entry(entries, QStringLiteral("Provider")).compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0) {
            sqlite = true;
            sqliteArg = entry(entries, QStringLiteral("Data Source"));
        } else {
            pg = true;
            pgArg = stored;
            // Encrypt undoes itself: applied to the scrambled text with the same key it gives the
            // plain password. The round trip test further down checks this for every password that
            // is not empty.
            storedPassword = Encrypt(SettingsStore::get(QStringLiteral("ID_KIT"), QStringLiteral("DBPWD"), p.apid), EncryptKey());
        }
    } else if (!sqlite && !pg) {
        errors << QStringLiteral("請指定門市資料庫: --sqlite 檔案 或 --postgresql 連線 (擇一)");
    }
    if (sqlite && !p.station.isEmpty()) {
        p.sqlite = true;
        const QString &file = sqliteArg;
        // Relative names start from DAT: with station /srv/s1, "ZM35STORE.db" becomes
        // /srv/s1/DAT/ZM35STORE.db. A path taken from the settings is already absolute and comes
        // out unchanged.
        p.sqliteFile = QFileInfo(QDir(p.station + QStringLiteral("/DAT")), file).absoluteFilePath();
        const QFileInfo info(p.sqliteFile);
        const QString folder = info.absolutePath();
        // Each part of the path is tested alone, because a blank at the end of a folder name in
        // the middle would go unnoticed in a test of the whole text.
        bool plainNames = true;
        for (const QString &name : file.split(u'/'))
            plainNames = plainNames && IsPlainIniText(name);
        // A chain, so the first failing test gives the single message. Semicolons and quotes are
        // refused because the path goes into the connection text unquoted. A missing folder is an
        // error unless it is DAT, which run makes itself before the database.
        if (file.isEmpty() || info.isDir())
            errors << QStringLiteral("--sqlite 須為檔案");
        else if (!plainNames)
            errors << QStringLiteral("--sqlite 的路徑不可有前後空白或控制字元: '%1'").arg(file);
        else if (p.sqliteFile.contains(u';') || p.sqliteFile.contains(u'"'))
            errors << QStringLiteral("SQLite 檔案路徑不可含 ; 或 \"");
        else if (!QFileInfo(folder).isDir() && folder != p.station + QStringLiteral("/DAT"))
            errors << QStringLiteral("--sqlite 的資料夾 %1 不存在").arg(folder);
        else if (info.exists() && !isSqliteFile(p.sqliteFile))
            errors << QStringLiteral("%1 已存在且不是 SQLite 資料庫").arg(p.sqliteFile);
        else if (info.exists() ? !fileWritable(p.sqliteFile) : !folderWritable(folder))
            errors << QStringLiteral("無法寫入 SQLite 資料庫 %1").arg(p.sqliteFile);
        p.connText = QStringLiteral("Provider=SQLite;Data Source=") + p.sqliteFile;
        if (args.isSet(QStringLiteral("password-file")))
            errors << QStringLiteral("SQLite 資料庫沒有密碼, 不可使用 --password-file");
    }
    if (pg) {
        // password() also removes the password entries from this list, so it has to run before
        // joinEntries builds the text to be stored.
        QList<QPair<QString, QString>> entries = DbConnection::parse(pgArg);
        p.password = password(args, entries, errors);
        // A kept connection keeps its password too, unless --password-file brings a new one. That
        // is how this option alone changes the password of a station already set up.
        if (storedPassword && !args.isSet(QStringLiteral("password-file")))
            p.password = *storedPassword;
        // A connection without a provider gets PostgreSQL put in front, so that the stored text
        // tells the kind of database when a later run reads it back.
        const QString provider = entry(entries, QStringLiteral("Provider"));
        if (provider.isEmpty())
            entries.prepend({QStringLiteral("Provider"), QStringLiteral("PostgreSQL")});
        else if (!provider.contains(QLatin1String("postgres"), Qt::CaseInsensitive))
            errors << QStringLiteral("--postgresql 的 Provider 須為 PostgreSQL");
        if (entry(entries, QStringLiteral("Data Source")).isEmpty())
            errors << QStringLiteral("--postgresql 須有 Data Source=主機[:埠]");
        if (entry(entries, QStringLiteral("Initial Catalog")).isEmpty() && entry(entries, QStringLiteral("Database")).isEmpty())
            errors << QStringLiteral("--postgresql 須有 Initial Catalog=資料庫");
        p.connText = joinEntries(entries);
        // Stored scrambled, one line, and read back the same way the program unscrambles it.
        bool singleBytes = true;
        // Plain ASCII from the blank upwards passes, and so does a character that takes one byte
        // in the station's code page. A Chinese character takes two bytes in Big5, so it is
        // refused.
        for (QChar c : p.password)
            singleBytes = singleBytes && c.unicode() >= 0x20 && (c.unicode() < 0x80 || CodePage::toLegacy(QString(c)).size() == 1);
        // The settings hold one line per value, so a scrambled text with a line end or a zero
        // character could not be read back. Unscrambling it here proves that the program will get
        // the same password. An empty password skips these tests.
        const QString scrambled = singleBytes ? Encrypt(p.password, EncryptKey()) : QString();
        if (!p.password.isEmpty()
            && (scrambled.isEmpty() || scrambled.contains(u'\n') || scrambled.contains(u'\r') || scrambled.contains(QChar(0))
                || Encrypt(scrambled, EncryptKey()) != p.password))
            errors << QStringLiteral("密碼只能用單位元組字元 (英數字與符號)");
    }

    // A named program must be an executable file. The default one beside the command may be
    // missing; programSource then stays empty and the copy in run is skipped.
    if (args.isSet(QStringLiteral("program"))) {
        p.programSource = QFileInfo(args.value(QStringLiteral("program"))).absoluteFilePath();
        if (!QFileInfo(p.programSource).isFile() || !QFileInfo(p.programSource).isExecutable())
            errors << QStringLiteral("找不到程式 %1").arg(p.programSource);
    } else {
        const QString beside = QCoreApplication::applicationDirPath() + u'/' + kProgram;
        if (QFileInfo(beside).isFile())
            p.programSource = beside;
    }
    const QString catalogue = QCoreApplication::applicationDirPath() + u'/' + kCatalogue;
    if (QFileInfo(catalogue).isFile())
        p.catalogueSource = catalogue;

    // The whole file is read and checked now, so a bad row refuses the run while the station is
    // still untouched.
    if (args.isSet(QStringLiteral("materials"))) {
        try {
            p.materials = ReadMatListFile(args.value(QStringLiteral("materials")));
            p.materialsReplace = args.isSet(QStringLiteral("materials-replace"));
        } catch (const ZhqError &e) {
            errors << e.description();
        }
    } else if (args.isSet(QStringLiteral("materials-replace"))) {
        errors << QStringLiteral("--materials-replace 須與 --materials 一起使用");
    }

    menuOptions(args, p, errors);
    hqOptions(args, p, errors);

    // Runs last and only on a plan without errors, because it tests paths and merges values that
    // must already be right. Errors about the station's folders may therefore appear once the
    // option errors are mended.
    if (!p.station.isEmpty() && errors.isEmpty())
        checkStation(p, errors);
    if (!errors.isEmpty())
        throw Refusal{errors.join(u'\n')};
    return p;
}

// ---- the store database ----

QString schemaScript(bool sqlite)
{
    // The scripts are built into the command as Qt resources, so no SQL files need to be installed
    // beside it.
    return SqlScript::readFile(sqlite ? QStringLiteral(":/sql/store.sqlite.sql") : QStringLiteral(":/sql/store.postgresql.sql"));
}

// The schema's tables, each with its columns, in the script's order.
QList<QPair<QString, QStringList>> schemaTables(const QString &script)
{
    // The table body ends at the first closing bracket that is followed by a semicolon, so the
    // brackets in NUMERIC(18,4) do not end it. A table created without IF NOT EXISTS is not found
    // by this pattern and would escape the checks in inspect.
    static const QRegularExpression re(QStringLiteral("CREATE\\s+TABLE\\s+IF\\s+NOT\\s+EXISTS\\s+(\\w+)\\s*\\((.*?)\\)\\s*;"),
                                       QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    // First words of entries that state a rule for the table instead of a column. They must not be
    // looked for among the columns of a real table.
    static const QStringList constraints = {QStringLiteral("PRIMARY"), QStringLiteral("UNIQUE"), QStringLiteral("CONSTRAINT"),
                                            QStringLiteral("FOREIGN"), QStringLiteral("CHECK")};
    QList<QPair<QString, QStringList>> out;
    for (auto it = re.globalMatch(SqlScript::withoutComments(script)); it.hasNext();) {
        const auto m = it.next();
        QStringList columns;
        // Column definitions are split at the commas outside parentheses: NUMERIC(18,4).
        int depth = 0;
        QString item;
        // The added comma closes the last entry, which has none of its own. Example: "MatNo
        // VARCHAR(20), MatPrice NUMERIC(18,4), PRIMARY KEY (MatNo)" gives MatNo and MatPrice,
        // since the comma in (18,4) lies at depth 1 and the third entry starts with PRIMARY.
        const QString body = m.captured(2) + u',';
        for (QChar c : body) {
            if (c == u'(')
                ++depth;
            else if (c == u')')
                --depth;
            if (c != u',' || depth > 0) {
                item += c;
                continue;
            }
            static const QRegularExpression blank(QStringLiteral("\\s+"));
            const QString name = item.trimmed().section(blank, 0, 0);
            if (!name.isEmpty() && !constraints.contains(name.toUpper()))
                columns << name;
            item.clear();
        }
        out.append({m.captured(1), columns});
    }
    return out;
}

// What was found in the store database before any change. For an SQLite file still to be made, run
// fills it by hand with every table missing.
struct DbState
{
    QStringList missing;         // schema tables not there yet
    QStringList holdingRows;     // schema tables that hold rows: never touched
    QStringList outdated;        // "table (columns)" of tables that lack schema columns
    // Empty when the database has no store id yet, and then it fits whatever --store-id was given.
    QString storedStoreId;
};

// Only reads. A table ends up as missing, as outdated or as holding rows; one that is complete and
// empty appears in no list.
DbState inspect(DbConnection &conn, const QList<QPair<QString, QStringList>> &tables)
{
    DbState s;
    // Names are compared without regard to case because PostgreSQL turns unquoted names into lower
    // case, so MATLIST is reported as matlist.
    const QStringList present = conn.database().tables();
    for (const auto &[t, columns] : tables) {
        bool found = false;
        for (const QString &p : present)
            found = found || p.compare(t, Qt::CaseInsensitive) == 0;
        if (!found) {
            s.missing << t;
            continue;
        }
        // A table of an older program lacks columns the program and the schema's indexes use.
        const QStringList have = conn.query(QStringLiteral("SELECT * FROM ") + t + QStringLiteral(" WHERE 1 = 0")).fields();
        QStringList lacking;
        for (const QString &c : columns) {
            if (!have.contains(c, Qt::CaseInsensitive))
                lacking << c;
        }
        if (!lacking.isEmpty()) {
            s.outdated << t + QStringLiteral(" (") + lacking.join(QStringLiteral(", ")) + u')';
            // Rows are not looked for in an outdated table: run refuses as soon as this list has
            // an entry.
            continue;
        }
        // One row is enough to know that the table is in use, so a large table need not be
        // counted.
        if (!conn.query(QStringLiteral("SELECT 1 FROM ") + t + QStringLiteral(" WHERE 1 = 1 LIMIT 1")).eof())
            s.holdingRows << t;
    }
    // Asked only when the table is known to exist, to have its columns and to hold rows. Otherwise
    // the query could fail on a new database.
    if (s.holdingRows.contains(QStringLiteral("xxPARAM"), Qt::CaseInsensitive)) {
        Recordset rs = conn.query(QStringLiteral("SELECT ParamValue FROM xxPARAM WHERE UPPER(ParamID) = 'STOREID'"));
        if (!rs.eof())
            s.storedStoreId = rs.value(QStringLiteral("ParamValue")).toString().trimmed();
    }
    return s;
}

// ---- files ----

bool sameFile(const QString &a, const QString &b)
{
    // A file that cannot be opened counts as different, so the copy is tried and reports the
    // trouble itself. Sizes are compared first, which spares reading two files of different
    // length.
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
        return false;
    return fa.size() == fb.size() && fa.readAll() == fb.readAll();
}

// Carries out the changes on files and settings, counting and printing each one. A failure throws
// a Refusal and undoes nothing done before it; the next run skips what is already in place and
// goes on with the rest.
class Applier
{
public:
    explicit Applier(const Plan &p) : m_p(p) {}

    void folder(const QString &path)
    {
        const QFileInfo info(path);
        if (info.isDir())
            return;
        // A link stays: what it points to is made.
        const QString made = info.isSymLink() ? info.symLinkTarget() : path;
        if (!QDir().mkpath(made))
            throw Refusal{QStringLiteral("無法建立資料夾 %1").arg(made)};
        // Changes the owner of this folder alone. Parents that mkpath had to make on the way keep
        // the user running the command.
        own(made);
        changed(QStringLiteral("建立 ") + made);
    }

    void copy(const QString &from, const QString &to, bool replace)
    {
        // There is nothing to do without a source, or when source and target are the same file
        // after following links. The latter is the case when the command runs from the station's
        // own PROG; going on would delete the file being copied from.
        if (from.isEmpty() || QFileInfo(from).canonicalFilePath() == QFileInfo(to).canonicalFilePath())
            return;
        // With replace a target is kept only if its bytes are equal; without it a target that
        // exists is kept as it is.
        if (QFileInfo::exists(to) && (!replace || sameFile(from, to)))
            return;
        // The copy is completed under another name, so a half written file does not stand under
        // the final one. A leftover .new from a broken run goes first, and the target is removed
        // before the rename, because QFile::copy and QFile::rename do not overwrite.
        const QString part = to + QStringLiteral(".new");
        QFile::remove(part);
        if (!QFile::copy(from, part) || (QFile::exists(to) && !QFile::remove(to)) || !QFile::rename(part, to))
            throw Refusal{QStringLiteral("無法複製 %1 到 %2").arg(from, to)};
        own(to);
        changed(QStringLiteral("複製 ") + to);
    }

    // Does not compare with the old contents, so the caller has to know that something changed;
    // run looks at iniChanged. The owner is set afterwards because QSaveFile replaces the old file
    // with a new one that belongs to the running user.
    void write(const QString &path, const QByteArray &bytes)
    {
        QSaveFile f(path);
        if (!f.open(QIODevice::WriteOnly) || !writeWhole(f, bytes))
            throw Refusal{QStringLiteral("無法寫入 %1").arg(path)};
        own(path);
        changed(QStringLiteral("寫入 ") + path);
    }

    void setting(const QString &app, const QString &section, const QString &key, const QString &value)
    {
        // An empty value is still written once: an absent key is not a blank one.
        if (SettingsStore::find(app, section, key) == value)
            return;
        SettingsStore::save(app, section, key, value);
        // Saving may have made the folder or replaced the file as root. Both are handed over, or
        // the program run by the owner could not save its settings.
        own(QFileInfo(SettingsStore::filePath(app)).absolutePath());
        own(SettingsStore::filePath(app));
        // Names the file, section and key but not the value, because some of these values are
        // passwords.
        changed(QStringLiteral("設定 %1 [%2] %3").arg(SettingsStore::filePath(app), section, key));
    }

    void own(const QString &path) const
    {
        if (m_p.owner.isEmpty())
            return;
        // Works on what a link points to, not on the link itself. A failure ends the run, since a
        // file left to root would be out of the owner's reach.
        if (::chown(QFile::encodeName(path).constData(), m_p.uid, m_p.gid) != 0)
            throw Refusal{QStringLiteral("無法變更 %1 的擁有者").arg(path)};
    }

    void changed(const QString &what)
    {
        ++m_changes;
        say(what);
    }
    int changes() const { return m_changes; }

private:
    // A reference, so the plan must live as long as this object; run declares it first.
    const Plan &m_p;
    int m_changes = 0;
};

// Two halves: up to the creation of the Applier it only reads and may refuse, after that it
// changes things. Folders come first, then files, store tables, materials and menu. The connection
// settings come last, so they point to a database that has been made ready.
int run(const QCommandLineParser &args)
{
    const Plan p = makePlan(args);
    const QString script = schemaScript(p.sqlite);
    const QList<QPair<QString, QStringList>> tables = schemaTables(script);

    // Read the database before any change: a server that cannot be reached or a database of
    // another store refuses here.
    std::unique_ptr<DbConnection> conn;
    // Starts with every table missing, which is right for a new SQLite file. An existing database
    // replaces this with what inspect finds.
    DbState db;
    for (const auto &table : tables)
        db.missing << table.first;
    // An SQLite file that does not exist is not opened here, because opening would by default
    // create it, before the last refusals have been passed.
    if (!p.sqlite || QFileInfo::exists(p.sqliteFile)) {
        conn = std::make_unique<DbConnection>();
        try {
            conn->open(AppendPassword(p.connText, p.password), 9);
            db = inspect(*conn, tables);
        } catch (const std::exception &e) {
            throw Refusal{QStringLiteral("無法開啟門市資料庫 %1:\n%2").arg(MaskConnStr(p.connText), QString::fromUtf8(e.what()))};
        }
    }
    // The menu database is read before any change too.
    std::unique_ptr<DbConnection> menu;
    // With SQLite the menu has its own file without a password; with PostgreSQL it shares the
    // store's database and login. This text may hold the password, so it must not be printed.
    const QString menuConnText = p.sqlite ? QStringLiteral("Provider=SQLite;Data Source=") + p.menuFile : AppendPassword(p.connText, p.password);
    if (p.menuWork && (!p.sqlite || QFileInfo::exists(p.menuFile))) {
        menu = std::make_unique<DbConnection>();
        try {
            menu->open(menuConnText, 9);
            // Tests the request against the users already there. Its own description is passed on
            // to the user, while other exceptions are reported as a failure to open the database.
            CheckMenuRequest(*menu, p.menu);
        } catch (const ZhqError &e) {
            throw Refusal{e.description() + QStringLiteral(": 未做任何變更")};
        } catch (const std::exception &e) {
            throw Refusal{QStringLiteral("無法開啟選單資料庫:\n%1").arg(QString::fromUtf8(e.what()))};
        }
    }
    // Refuses only when both ids are known and differ in more than case: "tp001" fits a database
    // of TP001. A database without an id is not refused here.
    if (!p.storeId.isEmpty() && !db.storedStoreId.isEmpty() && db.storedStoreId.compare(p.storeId, Qt::CaseInsensitive) != 0)
        throw Refusal{QStringLiteral("這個門市資料庫屬於門市 %1, 不是 %2: 未做任何變更").arg(db.storedStoreId, p.storeId)};
    // CREATE TABLE IF NOT EXISTS passes over a table that exists, so running the schema would not
    // add the lacking columns.
    if (!db.outdated.isEmpty())
        throw Refusal{QStringLiteral("門市資料庫是舊版, 資料表缺少欄位: %1; 請先升級資料庫: 未做任何變更")
                          .arg(db.outdated.join(QStringLiteral("; ")))};

    Applier apply(p);
    const QString prog = p.station + QStringLiteral("/PROG");
    for (const QString &f : {prog, p.station + QStringLiteral("/DAT"), p.station + QStringLiteral("/LOG")})
        apply.folder(f);
    // The program is replaced when it differs, while the catalogue is copied only to a station
    // that has none.
    apply.copy(p.programSource, prog + u'/' + kProgram, true);
    apply.copy(p.catalogueSource, prog + u'/' + kCatalogue, false);

    if (p.iniChanged)
        apply.write(iniPath(p), p.ini.toBytes());

    // The store schema: missing tables are made, tables that hold rows are left alone.
    if (!conn) {
        // Reached only for a new SQLite store. An empty file is a valid empty SQLite database, and
        // making it here lets it go to the owner before the connection opens it.
        QFile f(p.sqliteFile);
        if (!f.open(QIODevice::WriteOnly))
            throw Refusal{QStringLiteral("無法建立 %1").arg(p.sqliteFile)};
        f.close();
        apply.own(p.sqliteFile);
        apply.changed(QStringLiteral("建立 ") + p.sqliteFile);
        conn = std::make_unique<DbConnection>();
        conn->open(p.connText, 9);
    }
    // True for a missing xxPARAM as well as for an empty one. Once the table holds rows, the
    // business date and store id in it are left alone.
    const bool seedParams = !db.holdingRows.contains(QStringLiteral("xxPARAM"), Qt::CaseInsensitive);
    if (!db.missing.isEmpty() || seedParams) {
        // From here the connection belongs to the shared state and conn is null. The parameter
        // functions below take no connection of their own, so the shared one has to be in place
        // before they are called.
        st().StoreConn = std::move(conn);
        SetDBType();
        // Tables and first parameters belong together: an exception before the commit leaves both
        // uncommitted, so the database is not left with tables but no business date.
        DbTransaction tx(storeConnection());
        if (!db.missing.isEmpty()) {
            // The whole script runs even if a single table is missing; its IF NOT EXISTS clauses
            // pass over the tables already there.
            SqlScript::run(storeConnection(), script);
            apply.changed(QStringLiteral("建立資料表 ") + db.missing.join(QStringLiteral(", ")));
        }
        if (seedParams) {
            // The first start otherwise tells of a wrong business date.
            std::map<QString, QString> values{{QStringLiteral("OPDATE"), QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"))}};
            // Without --store-id the database stays without an id. Once OPDATE is written the
            // table holds rows, so a later run gives the notice below instead of adding the id.
            if (!p.storeId.isEmpty())
                values[QStringLiteral("StoreID")] = p.storeId;
            for (const auto &[key, value] : values) {
                if (!SetParamValue(key, value))
                    throw Refusal{QStringLiteral("無法寫入參數 %1").arg(key)};
            }
            apply.changed(QStringLiteral("設定門市參數 OPDATE") + (p.storeId.isEmpty() ? QString() : QStringLiteral(", StoreID")));
        }
        tx.commit();
    } else if (!p.storeId.isEmpty() && db.storedStoreId.isEmpty()) {
        say(QStringLiteral("注意: xxPARAM 已有資料, 未寫入 StoreID"));
    }
    if (p.materials) {
        // conn is null if the block above handed it over, and the store connection is used then.
        // The load has to follow the schema step, which makes the MATLIST table on a new database.
        DbConnection &store = conn ? *conn : storeConnection();
        MatListLoadCount n;
        try {
            n = LoadMatList(store, *p.materials, p.materialsReplace);
        } catch (const ZhqError &e) {
            throw Refusal{QStringLiteral("無法載入物料主檔, 物料主檔未變更:\n") + e.description()};
        }
        const QString counts = QStringLiteral("物料主檔: 新增 %1 筆, 更新 %2 筆").arg(n.added).arg(n.updated)
            + (p.materialsReplace ? QStringLiteral(", 刪除 %1 筆").arg(n.removed) : QString())
            + QStringLiteral(", 未變 %1 筆").arg(n.unchanged);
        // A list that matches the table exactly is reported but not counted, so the closing
        // message can still say that nothing changed.
        if (n.added + n.updated + n.removed > 0)
            apply.changed(counts);
        else
            say(counts);
        // The counts have already told what happened to this table. Left in the list, it would be
        // named below as unchanged.
        db.holdingRows.removeIf([](const QString &t) { return t.compare(QLatin1String("MATLIST"), Qt::CaseInsensitive) == 0; });
    }
    // With no menu file yet, a request that only removes a user has nothing to remove, so no file
    // is made for it.
    if (p.menuWork && (menu || !p.menu.userId.isEmpty() || p.menu.rights)) {
        if (!menu) {
            QFile f(p.menuFile);
            if (!f.open(QIODevice::WriteOnly))
                throw Refusal{QStringLiteral("無法建立 %1").arg(p.menuFile)};
            f.close();
            apply.own(p.menuFile);
            apply.changed(QStringLiteral("建立 ") + p.menuFile);
            menu = std::make_unique<DbConnection>();
            menu->open(menuConnText, 9);
        }
        const QString menuScript =
            SqlScript::readFile(p.sqlite ? QStringLiteral(":/sql/menu.sqlite.sql") : QStringLiteral(":/sql/menu.postgresql.sql"));
        // Returns one text for each thing it really changed. An empty list therefore leaves the
        // count of changes as it was.
        const QStringList changes = ApplyMenuRequest(*menu, SqlScript::statements(menuScript), p.menu);
        for (const QString &c : changes)
            apply.changed(c);
    }
    if (!db.holdingRows.isEmpty())
        say(QStringLiteral("已有資料的資料表未變更: ") + db.holdingRows.join(QStringLiteral(", ")));

    // Made before the first setting is saved. Otherwise saving could make it as root, and
    // setting() hands over only the settings file and the folder directly above it.
    if (!p.owner.isEmpty())
        apply.folder(p.configHome);
    // Records which system code is in use; the connection entries below are stored under that same
    // code.
    apply.setting(QStringLiteral("SYS"), QStringLiteral("ID"), QStringLiteral("APID"), p.apid);
    apply.setting(QStringLiteral("ID_KIT"), QStringLiteral("ADOCntStr"), p.apid, p.connText);
    // Stored through the same Encrypt call that is used to read it back. For SQLite the password
    // is empty, which also replaces one left from an earlier PostgreSQL connection.
    apply.setting(QStringLiteral("ID_KIT"), QStringLiteral("DBPWD"), p.apid, Encrypt(p.password, EncryptKey()));
    // Where the sign-on finds the menu's users: DAT/IDMENU.db beside an SQLite store, else the
    // store's own database, its password scrambled as the store's is.
    apply.setting(QStringLiteral("ID_KIT"), QString::fromLatin1(kMenuConnSection), p.apid,
                  p.sqlite ? QStringLiteral("Provider=SQLite;Data Source=") + p.station + QStringLiteral("/DAT/IDMENU.db") : p.connText);
    apply.setting(QStringLiteral("ID_KIT"), QString::fromLatin1(kMenuPwdSection), p.apid, Encrypt(p.password, EncryptKey()));
    // Only the values given in this run are in the map, so the other settings of the exchange stay
    // as they are.
    for (const auto &[key, value] : p.hq)
        apply.setting(kHqSettingsApp, kHqSettingsSection, key, value);

    say(apply.changes() ? QStringLiteral("站台 %1 已設定完成").arg(p.station)
                        : QStringLiteral("站台 %1 已是所要的設定, 沒有變更").arg(p.station));
    return 0;
}

// ---- help ----

// Terminal columns: East Asian wide characters take two.
bool wide(char32_t c)
{
    // The bounds are inclusive, and whatever lies outside them counts as one column. Example:
    // U+4E2D falls between U+4E00 and U+9FFF and takes two.
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF)
        || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF)
        || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F)
        || (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

int columns(const QString &text)
{
    // Counts whole code points, so a character stored as a surrogate pair is not counted twice.
    // "門市DB" gives 2 + 2 + 1 + 1 = 6.
    int n = 0;
    for (const char32_t c : text.toUcs4())
        n += wide(c) ? 2 : 1;
    return n;
}

// Lines of at most width columns, broken at blanks, after commas and between wide characters;
// an opening mark stays with what follows it, a closing one with what precedes it.
QStringList wrapped(const QString &text, int width)
{
    static const QString opening = QStringLiteral("(「『（[");
    static const QString closing = QStringLiteral("、。，；：）」』,.;:)]");
    // Pieces that must not be broken. The first loop builds them from the text, and the second one
    // fills the lines with them.
    QStringList units;
    bool glue = false;
    const QList<uint> cs = text.toUcs4();
    for (qsizetype i = 0; i < cs.size();) {
        QString unit;
        // A blank or a wide character is a piece of its own. A run of narrow characters ends
        // before a blank or a wide character, or after a comma: "MatNo,MatName" becomes "MatNo,"
        // and "MatName".
        if (cs[i] == u' ' || wide(cs[i])) {
            unit = QString::fromUcs4(reinterpret_cast<const char32_t *>(&cs[i++]), 1);
        } else {
            // A list of names breaks after its commas.
            while (i < cs.size() && cs[i] != u' ' && !wide(cs[i]) && !unit.endsWith(u','))
                unit += QString::fromUcs4(reinterpret_cast<const char32_t *>(&cs[i++]), 1);
        }
        const bool blank = unit == QLatin1String(" ");
        // Joins a piece to the one before it when that ended in an opening mark or when this one
        // starts with a closing mark, so "(", "見" and ")" become one piece. Blanks are not joined,
        // so a break remains possible there.
        if (!units.isEmpty() && !blank && units.last() != QLatin1String(" ") && (glue || closing.contains(unit.front())))
            units.last() += unit;
        else
            units << unit;
        glue = !blank && opening.contains(unit.back());
    }
    // Starts with one empty line, so even an empty text gives a result with one line. helpText
    // relies on this when it takes the first one.
    QStringList lines{QString()};
    for (const QString &unit : units) {
        if (unit == QLatin1String(" ")) {
            // Blanks at the start of the text are dropped, and those at a break are trimmed away.
            // A piece wider than the line is not cut: it gets a line of its own and sticks out.
            if (!lines.last().isEmpty())
                lines.last() += unit;
        } else if (!lines.last().trimmed().isEmpty() && columns(lines.last()) + columns(unit) > width) {
            lines.last() = lines.last().trimmed();
            lines << unit;
        } else {
            lines.last() += unit;
        }
    }
    lines.last() = lines.last().trimmed();
    return lines;
}

// Qt's help counts characters, not columns, and names the command by its path: this one lines
// the descriptions up on a terminal and names the command as installed.
QString helpText(const QString &description, const QList<QCommandLineOption> &options)
{
    // Works in two passes, because the place where descriptions start depends on the widest
    // option, which is known only after all the heads have been built.
    const int width = 80;
    QStringList heads;
    int column = 0;
    for (const QCommandLineOption &o : options) {
        QStringList names;
        for (const QString &n : o.names())
            names << (n.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + n;
        QString head = QStringLiteral("  ") + names.join(QStringLiteral(", "));
        if (!o.valueName().isEmpty())
            head += QStringLiteral(" <") + o.valueName() + u'>';
        heads << head;
        // Two blanks follow the widest head. "  --user-password-file <檔案>" takes 29 columns, so
        // descriptions start after column 31 and have 49 of the 80 columns left.
        column = std::max(column, columns(head) + 2);
    }
    QString out = QStringLiteral("用法: %1 [選項]\n\n").arg(QCoreApplication::applicationName()) + description + QStringLiteral("\n\n選項:\n");
    for (qsizetype i = 0; i < options.size(); ++i) {
        const QStringList lines = wrapped(options[i].description(), width - column);
        // The padding is counted in columns, not characters. A head with a Chinese value name
        // would otherwise push its description to the right.
        out += heads[i] + QString(column - columns(heads[i]), u' ') + lines.first() + u'\n';
        for (const QString &line : lines.mid(1))
            out += QString(column, u' ') + line + u'\n';
    }
    return out;
}

} // namespace

// Exit codes: 0 when the station is as asked or help was shown, 2 for wrong options or a refusal,
// 1 for any other exception.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zhq701-setup-station"));
    // Qt's own texts (a parser's error) in Traditional Chinese, as the program shows them.
    QTranslator qtTexts;
    // Without the installed translation, Qt's own messages stay in English and the run goes on.
    if (qtTexts.load(QStringLiteral("qtbase_zh_TW"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTexts);
    const QString description = QStringLiteral(
        "設定 ZHQ701 門市站台: 建立站台資料夾 PROG、DAT、LOG, 寫入 DAT/IDPARAM.INI,\n"
        "在新的 SQLite 檔或 PostgreSQL 資料庫建立門市資料表, 並寫入使用者的連線設定\n"
        "(~/.config/ZM35 或 $XDG_CONFIG_HOME/ZM35; 密碼以程式讀取的方式加密),\n"
        "連同選單資料庫的位置 ([MenuCntStr]、[MenuPWD], 供登入程式 zhq701-signon 讀取)。\n"
        "已有資料的資料表不會變更; 再執行一次只補上不同之處。選項有誤時不做任何變更。\n"
        "已設定的站台只需給要變更的選項: 資料庫選項 (--sqlite、--postgresql、\n"
        "--password-file) 只在連線變更時需要, 其餘沿用連線設定中的連線。\n"
        "也可載入總公司的物料主檔 (--materials),\n"
        "並設定選單資料庫的使用者與權限 (--user)。\n"
        "\n"
        "例: zhq701-setup-station --store-name 台北民生店 --company-name 好味餐飲 \\\n"
        "        --store-id TP001 --sqlite ZM35STORE.db\n"
        "    zhq701-setup-station --store-id TP001 --password-file pw.txt --postgresql \\\n"
        "        'Data Source=db.store.lan:5432;Initial Catalog=zm35;User ID=zhq'\n"
        "    zhq701-setup-station --store-name 台北民生二店");
    // The parser and the help text share this list, so an option added here shows up in both.
    // makePlan and its helpers look options up by these names as plain text; a renamed option must
    // be changed there too.
    const QList<QCommandLineOption> options{
        {{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("顯示這份說明。")},
        {QStringLiteral("station"), QStringLiteral("站台資料夾 (內含 PROG、DAT、LOG)。預設: 本命令所在的 PROG 的上一層 (套件安裝時為 /opt/zhq701, 其 DAT、LOG 為連到 /var/opt/zhq701 的連結; 連結保留, 建立其所指的資料夾)。"), QStringLiteral("資料夾")},
        {QStringLiteral("store-name"), QStringLiteral("門市名稱: [PARAM] CustName。"), QStringLiteral("文字")},
        {QStringLiteral("company-name"), QStringLiteral("公司名稱: [PARAM] CorpName。"), QStringLiteral("文字")},
        {QStringLiteral("date-pattern"), QStringLiteral("日期顯示格式: [PARAM] Calendar, 為 YYYY/MM/DD、YY/MM/DD、CC/MM/DD、YYYY/MM、YYMMDD、CCMMDD 之一 (CC 為民國年)。"), QStringLiteral("格式")},
        {QStringLiteral("logo"), QStringLiteral("標誌圖檔: [PARAM] LogoFile (相對路徑以 DAT 為準, 存成完整路徑)。"), QStringLiteral("檔名")},
        {QStringLiteral("ordering"), QStringLiteral("Y 或 N: [ZHQ701] Ordering, 是否提供訂貨作業。"), QStringLiteral("Y|N")},
        {QStringLiteral("hq-exchange"), QStringLiteral("Y 或 N: [ZHQ701] HQExchange, 是否提供總公司連線傳送與配送檔轉入。"), QStringLiteral("Y|N")},
        {QStringLiteral("store-id"), QStringLiteral("門市代號: 新資料庫的參數 StoreID; 資料庫已屬於別的門市時拒絕執行。"), QStringLiteral("代號")},
        {QStringLiteral("sqlite"), QStringLiteral("門市資料庫為 SQLite 檔 (相對路徑以 DAT 為準; 不存在時建立)。已設定的站台沿用目前的連線時可省略。"), QStringLiteral("檔案")},
        {QStringLiteral("postgresql"), QStringLiteral("門市資料庫在 PostgreSQL 伺服器 (資料庫須已存在): 'Data Source=主機[:埠];Initial Catalog=資料庫;User ID=使用者'。已設定的站台沿用目前的連線時可省略。"), QStringLiteral("連線")},
        {QStringLiteral("password-file"), QStringLiteral("PostgreSQL 密碼所在的檔案 (第一行), - 表示標準輸入。也可寫在連線中 Password=..., 但會出現在行程列表。沿用目前的 PostgreSQL 連線時, 只給此選項即變更密碼。"), QStringLiteral("檔案")},
        {QStringLiteral("program"), QStringLiteral("複製到 PROG 的程式檔。預設: 本命令旁的 ZHQ701 (已在 PROG 中時不複製)。"), QStringLiteral("檔案")},
        {QStringLiteral("apid"), QStringLiteral("連線設定的系統代號, 預設 ZM。"), QStringLiteral("代號")},
        {QStringLiteral("materials"), QStringLiteral("載入總公司的物料主檔 (MATLIST): Big5 或含 BOM 的 UTF-8 的逗號分隔檔, 第一行為欄位名稱 MatNo,MatName[,MatUnit,MatType,MatPrice,SafeQty,StandardQty,Remark]。新料號新增, 已有的料號依檔案更新; 檔案有誤時不做任何變更。"), QStringLiteral("檔案")},
        {QStringLiteral("materials-replace"), QStringLiteral("與 --materials 一起使用: 刪除檔案中沒有的物料。")},
        {QStringLiteral("user"), QStringLiteral("選單資料庫 (SQLite 門市: DAT/IDMENU.db; PostgreSQL 門市: 同一資料庫) 的使用者: 新增, 或變更其名稱、群組、密碼。"), QStringLiteral("代號")},
        {QStringLiteral("user-name"), QStringLiteral("使用者名稱。"), QStringLiteral("文字")},
        {QStringLiteral("group"), QStringLiteral("使用者的群組 (新使用者必填); 也是 --rights 所設定的群組。"), QStringLiteral("群組")},
        {QStringLiteral("rights"), QStringLiteral("群組在本程式的權限: R 執行、A 新增、Q 查詢、U 修改、D 刪除、P 列印 的組合 (未列者為 N)。"), QStringLiteral("字母")},
        {QStringLiteral("user-password-file"), QStringLiteral("使用者密碼所在的檔案 (第一行), - 表示標準輸入; 存成加鹽的 PBKDF2-SHA256 雜湊; 使用者以此密碼在 zhq701-signon 登入。"), QStringLiteral("檔案")},
        {QStringLiteral("remove-user"), QStringLiteral("從選單資料庫刪除此使用者。"), QStringLiteral("代號")},
        {QStringLiteral("hq-url"), QStringLiteral("總公司交換伺服器: 主機[:埠] (FTP), 或 ftp://、ftps:// (FTP 加 TLS)、sftp:// 加上 主機[:埠]。"), QStringLiteral("網址")},
        {QStringLiteral("hq-user"), QStringLiteral("總公司交換伺服器的帳號。"), QStringLiteral("帳號")},
        {QStringLiteral("hq-password-file"), QStringLiteral("總公司交換伺服器的密碼所在的檔案 (第一行), - 表示標準輸入。"), QStringLiteral("檔案")},
        {QStringLiteral("hq-ca-file"), QStringLiteral("ftps: 驗證伺服器憑證的憑證機構檔 (PEM); 未指定時用系統的憑證。"), QStringLiteral("檔案")},
        {QStringLiteral("hq-known-hosts"), QStringLiteral("sftp: 已知主機金鑰檔; 未指定時用 ~/.ssh/known_hosts。"), QStringLiteral("檔案")},
        {QStringLiteral("owner"), QStringLiteral("以 root 執行時: DAT、LOG 與新檔案歸此使用者, 連線設定讀寫此使用者的 ~/.config/ZM35。DAT 屬於別的使用者時, root 須加上此選項。"), QStringLiteral("使用者")},
    };
    QCommandLineParser args;
    args.addOptions(options);
    // parse() leaves the reporting to this code, where process() would print Qt's own help or
    // error and end the program by itself.
    if (!args.parse(app.arguments())) {
        complain(args.errorText() + QStringLiteral(" (見 --help)"));
        return 2;
    }
    // Tested before the surplus arguments, so asking for help works even with stray words on the
    // command line.
    if (args.isSet(QStringLiteral("help"))) {
        std::fputs(qPrintable(helpText(description, options)), stdout);
        return 0;
    }
    // The command takes options only. A surplus word often comes from a value with a blank that
    // was not quoted, and going on would set only part of it.
    if (!args.positionalArguments().isEmpty()) {
        complain(QStringLiteral("多餘的引數: %1 (見 --help)").arg(args.positionalArguments().join(u' ')));
        return 2;
    }
    try {
        // Local objects such as the connections and the transaction are gone by the time a handler
        // below runs, so the message comes after the database has been closed.
        return run(args);
    } catch (const Refusal &r) {
        complain(r.text);
        return 2;
    } catch (const std::exception &e) {
        complain(QString::fromUtf8(e.what()));
        return 1;
    }
}
