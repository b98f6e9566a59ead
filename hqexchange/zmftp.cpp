#include "zmftp.h"
#include "errlog.h"
#include "ftpclient.h"
#include "settingsstore.h"
#include "uihost.h"

#include <QElapsedTimer>
#include <QList>

namespace {
QString setting(const QString &key)
{
    return SettingsStore::get(kFtpSettingsApp, kFtpSettingsSection, key);
}

// How far a file or listing is: its share when its size is known, else what has come; empty
// before anything is known.
QString howFar(qint64 done, qint64 total)
{
    if (total > 0)
        return u' ' + QString::number(qBound(qint64(0), done * 100 / total, qint64(100))) + u'%';
    if (done > 0)
        return u' ' + QString::number((done + 1023) / 1024) + QStringLiteral(" KB");
    return QString();
}

// A client on the settings' server whose progress keeps the windows painted and shows on the
// status line which file moves and how far it is: a few times a second at most, so that the
// line does not repaint for every block, and always as a file starts and ends.
struct Session
{
    FtpClient ftp;
    QString shownText;
    QString shownFile;
    QElapsedTimer sinceShown;

    Session(const QString &verb, const FtpStatusLine &status)
        : ftp(setting(QStringLiteral("FtpHostIP")), setting(QStringLiteral("FtpUserName")),
              setting(QStringLiteral("FtpPassword")))
    {
        ftp.setProgress([this, verb, status](const QString &file, qint64 done, qint64 total) {
            if (status) {
                const QString text = file.isEmpty() ? (done > 0 ? QStringLiteral("讀取下載目錄") + howFar(done, 0) : QString())
                                                    : verb + file + howFar(done, total);
                const bool edge = file != shownFile || (total > 0 && done >= total);
                if (!text.isEmpty() && text != shownText && (edge || !sinceShown.isValid() || sinceShown.elapsed() >= 250)) {
                    shownText = text;
                    shownFile = file;
                    sinceShown.start();
                    status(text);
                }
            }
            ui().processEvents();
        });
    }

    // The shared first steps; the failure message, or empty text when logged in.
    QString open()
    {
        if (!ftp.isValid())
            return QStringLiteral("無法開啟連線");
        if (!ftp.login().ok)
            return QStringLiteral("無法登入FTP");
        return QString();
    }
};

bool plainFileName(const QString &name)
{
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    for (const QChar c : name)
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    return true;
}

// A listed name as the run log may carry it: control characters shown as "?".
QString printable(const QString &name)
{
    QString out = name;
    for (QChar &c : out)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = u'?';
    return out;
}

void fail(const QString &msg, QString &pvRtnMsg)
{
    WriteLog(msg);
    pvRtnMsg = msg;
}
} // namespace

bool ZMFTPSend(const QString &pvLocalFile, const QString &pvRemoteFile, QString &pvRtnMsg,
               const FtpStatusLine &status)
{
    bool result = false;
    try {
        const QString sendDir = setting(QStringLiteral("SendDir"));
        Session s(QStringLiteral("傳送檔案: "), status);
        QString msg = s.open();
        if (msg.isEmpty() && !s.ftp.changeDir(sendDir).ok)
            msg = QStringLiteral("無法CD到上傳目錄:") + sendDir;
        if (msg.isEmpty()) {
            const FtpResult put = s.ftp.put(pvLocalFile, pvRemoteFile);
            if (put.stop == FtpStop::TimedOut)
                msg = QStringLiteral("傳送檔案逾時:") + pvRemoteFile;
            else if (!put.ok)
                msg = QStringLiteral("無法存取檔案");
        }
        if (msg.isEmpty())
            result = true;
        else
            fail(msg, pvRtnMsg);
    } catch (const std::exception &e) {
        ErrReport(QStringLiteral("fmZM0217_ZMFTPSend"), e);
    }
    return result;
}

bool ZMFTPGet(const QString &pvLocalDir, const QString &pvPattern, QString &pvFileList, QString &pvRtnMsg,
              const FtpStatusLine &status)
{
    bool result = false;
    try {
        const QString getDir = setting(QStringLiteral("GetDir"));
        Session s(QStringLiteral("接收檔案: "), status);
        QString msg = s.open();
        if (msg.isEmpty() && !s.ftp.changeDir(getDir).ok)
            msg = QStringLiteral("無法CD到下載目錄:") + getDir;
        QList<FtpName> names;
        if (msg.isEmpty()) {
            QList<FtpName> listed;
            const FtpResult listing = s.ftp.listNames(pvPattern, &listed);
            for (const FtpName &entry : std::as_const(listed)) {
                if (plainFileName(entry.name))
                    names << entry;
                else
                    WriteLog(QStringLiteral("略過不合法的下載檔名: ") + printable(entry.name));
            }
            if (listing.stop == FtpStop::ListingTooLong)
                msg = QStringLiteral("下載目錄的檔案清單過長, 請總公司清理下載目錄:") + getDir;
            else if (listing.stop == FtpStop::TimedOut)
                msg = QStringLiteral("讀取下載目錄逾時:") + getDir;
            else if (!listing.ok || names.isEmpty())
                msg = QStringLiteral("沒有下載檔案..");
        }
        if (msg.isEmpty()) {
            for (const FtpName &entry : std::as_const(names)) {
                const FtpResult got = s.ftp.get(entry, pvLocalDir + u'/' + GetFileName(entry.name));
                if (got.stop == FtpStop::TimedOut)
                    msg = QStringLiteral("接收檔案逾時:") + printable(entry.name);
                else if (!got.ok)
                    msg = QStringLiteral("無法存取檔案");
                if (!msg.isEmpty())
                    break;
                pvFileList += entry.name + u',';
            }
        }
        if (msg.isEmpty())
            result = true;
        else
            fail(msg, pvRtnMsg);
    } catch (const std::exception &e) {
        ErrReport(QStringLiteral("fmZM0217_ZMFTPGet"), e);
    }
    return result;
}

QString GetFileName(const QString &path)
{
    QString result;
    try {
        result = path;
        const qsizetype cut = qMax(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
        if (cut >= 0)
            result = path.mid(cut + 1);
    } catch (const std::exception &e) {
        ErrReport(QStringLiteral("GetFileName"), e);
    }
    return result;
}
