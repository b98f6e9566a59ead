/*
 * Sets up the station state at start-up: the paths first, then the log size limits, the code page
 * and the settings read from the INI file. The paths must come first, because both the logging and
 * the INI reads use them. A std::exception on the way ends in ErrReport instead of reaching the
 * caller, and the fields assigned up to then keep their new values.
 */
#include "station/initglobal.h"

#include "platform/codepage.h"
#include "platform/inireader.h"
#include "platform/processinfo.h"
#include "platform/zhqerror.h"
#include "station/errlog.h"
#include "station/station.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

void InitGlobal(const QString &iniName, const QString &folder)
{
    try {
        Station &s = st();
        const QString program = ProcessInfo::programFolder();
        // A failure here precedes the path assignments, so on a fresh state the box appears but
        // ErrFile is empty and the record is lost.
        if (!QDir::setCurrent(program))
            throw ZhqError(ErrNo::PathNotFound, QStringLiteral("找不到路徑: %1").arg(program));

        const QString name = iniName.isEmpty() ? QStringLiteral("IDPARAM.INI") : iniName;
        const QString exe = ProcessInfo::exeName();
        if (folder.isEmpty()) {
            s.IniFile = program + QStringLiteral("/../DAT/") + name;
            s.LogFile = program + QStringLiteral("/../LOG/") + exe + QStringLiteral(".LOG");
            s.ErrFile = program + QStringLiteral("/../LOG/") + exe + QStringLiteral(".ERR");
        } else {
            s.IniFile = folder + u'/' + name;
            s.LogFile = folder + u'/' + exe + QStringLiteral(".LOG");
            s.ErrFile = folder + u'/' + exe + QStringLiteral(".ERR");
        }

        // Comes before the code page record below, as an oversized file is deleted whole. The
        // limit is 1000 * 1024 = 1,024,000 bytes, and a file of exactly that size stays.
        CheckLogSize(s.LogFile, 1000);
        CheckLogSize(s.ErrFile, 1000);

        // Before the other keys, so that a store's own code page already applies to them.
        const QString codePage = ReadIni(s.IniFile, QStringLiteral("PARAM"), QStringLiteral("CodePage"));
        // An unsupported page does not stop start-up: it is logged without a box and the settings
        // are still read.
        if (!CodePage::setLegacy(codePage))
            ErrLog(QStringLiteral("InitGlobal"), 5,
                   QStringLiteral("不支援的字碼頁 CodePage=%1, 改用 %2").arg(codePage, CodePage::legacy()));

        const QString param = QStringLiteral("PARAM");
        s.CustName = ReadIni(s.IniFile, param, QStringLiteral("CustName"));
        s.CorpName = ReadIni(s.IniFile, param, QStringLiteral("CorpName"));
        s.Calendar = ReadIni(s.IniFile, param, QStringLiteral("Calendar"));
        if (s.Calendar.isEmpty())
            s.Calendar = QStringLiteral("YYYY/MM/DD");
        s.DateSep = ReadIni(s.IniFile, param, QStringLiteral("DateSep"));
        if (s.DateSep.isEmpty())
            s.DateSep = QStringLiteral("/");
        s.LogoFile = ReadIni(s.IniFile, param, QStringLiteral("LogoFile"));
        // "Y" and "y" switch a flag on; "Yes" or "1" leaves it off.
        const auto stationFlag = [&s](const QString &key) {
            return ReadIni(s.IniFile, QStringLiteral("ZHQ701"), key).compare(QLatin1String("Y"), Qt::CaseInsensitive)
                == 0;
        };
        s.Ordering = stationFlag(QStringLiteral("Ordering"));
        s.HQExchange = stationFlag(QStringLiteral("HQExchange"));
        s.DeliveryDir = ReadIni(s.IniFile, QStringLiteral("ZHQ701"), QStringLiteral("DeliveryDir"));

        // setDialect overwrites this, so calling InitGlobal after it would put the plain quote
        // back.
        s.DBDateQuote = QStringLiteral("'");
    } catch (const std::exception &e) {
        ErrReport(QStringLiteral("InitGlobal"), e);
    }
}

void CheckLogSize(const QString &path, qint64 limitKb)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return;
    if (info.size() > limitKb * 1024)
        QFile::remove(path);  // a log that cannot be removed just keeps growing
}

bool FileExists(const QString &path)
{
    if (path.isEmpty())
        return false;
    // Symbolic links are followed, so a link to a missing target gives false.
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}
