#include "hqexchange/zmftp.h"
#include "platform/ftpclient.h"
#include "platform/settingsstore.h"
#include "platform/uihost.h"
#include "station/errlog.h"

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

// The settings beside the host that choose and bound the protection (FtpSecurity).
FtpSecurity security()
{
    FtpSecurity sec;
    sec.requireTls = setting(QStringLiteral("FtpTLS")).trimmed().compare(u"Required"_qs, Qt::CaseInsensitive) == 0;
    sec.passive = setting(QStringLiteral("FtpPassive")).trimmed().compare(u"Y"_qs, Qt::CaseInsensitive) == 0;
    sec.caFile = setting(QStringLiteral("FtpCAFile")).trimmed();
    sec.knownHosts = setting(QStringLiteral("FtpKnownHosts")).trimmed();
    sec.keyFile = setting(QStringLiteral("FtpKeyFile")).trimmed();
    return sec;
}

// A server refused for who it is or for how it would carry the files: its own message at
// whatever step it shows, before anything else is said about that step.
QString securityMessage(FtpStop stop)
{
    switch (stop) {
    case FtpStop::TlsRefused:
        return QStringLiteral("總公司伺服器不接受加密連線, 未送出帳號密碼");
    case FtpStop::TlsDowngrade:
        return QStringLiteral("總公司伺服器拒絕加密傳輸, 已中止連線");
    case FtpStop::CertificateRejected:
        return QStringLiteral("總公司伺服器憑證驗證失敗, 已中止連線");
    case FtpStop::HostKeyUnknown:
        return QStringLiteral("總公司伺服器主機金鑰不在已知主機清單, 已中止連線");
    case FtpStop::HostKeyChanged:
        return QStringLiteral("總公司伺服器主機金鑰已變更, 已中止連線");
    default:
        return QString();
    }
}

// The status line turns to what the exchange waits for once nothing has moved this long.
constexpr qint64 kWaitShownAfterMs = 1000;

// A client on the settings' server whose progress keeps the windows painted and shows on the
// status line which file moves and how far it is, or, while nothing moves, what the step waits
// for, for how long and how long at most. A few times a second at most, so that the line does
// not repaint for every block, and always as a file starts and ends.
struct Session
{
    QString host = setting(QStringLiteral("FtpHostIP"));
    FtpTimeouts bounds = FtpClient::defaultTimeouts();
    FtpClient ftp;
    QString verb;
    QString phase;
    bool connecting = false;
    QElapsedTimer stepClock;  // since the step began
    QElapsedTimer stillClock; // since bytes last moved, or the step began
    qint64 lastDone = 0;
    QString shownText;
    QString shownFile;
    QElapsedTimer sinceShown;

    // verb: what a file's transfer is called ("接收檔案").
    Session(const QString &fileVerb, const FtpStatusLine &status)
        : ftp(host, setting(QStringLiteral("FtpUserName")), setting(QStringLiteral("FtpPassword")), security()),
          verb(fileVerb)
    {
        ftp.setTimeouts(bounds);
        ftp.setProgress([this, status](const QString &file, qint64 done, qint64 total) {
            if (status) {
                if (done != lastDone) {
                    lastDone = done;
                    stillClock.start();
                }
                const qint64 still = stillClock.isValid() ? stillClock.elapsed() : 0;
                QString text;
                if (still >= kWaitShownAfterMs && !phase.isEmpty())
                    text = waitingText(file, done, total, still);
                else if (file.isEmpty())
                    text = done > 0 ? QStringLiteral("讀取下載目錄") + howFar(done, 0) : QString();
                else
                    text = verb + QStringLiteral(": ") + file + howFar(done, total);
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

    // Names the step that follows for the waiting line.
    void begin(const QString &what, bool connects = false)
    {
        phase = what;
        connecting = connects;
        lastDone = 0;
        stepClock.start();
        stillClock.start();
    }

    // "等待伺服器回應: 接收檔案 X 40% … 12 秒 (最多 30 秒)": the seconds since anything moved
    // and the most the step can still take on that count: its deadline, or the connect bound
    // while it logs in.
    QString waitingText(const QString &file, qint64 done, qint64 total, qint64 still) const
    {
        const qint64 sinceStart = stepClock.elapsed();
        qint64 left = FtpClient::deadlineMs(bounds, done) - sinceStart;
        // The low-speed bound is left out: libcurl measures it over a window of its own, so that
        // a stalled transfer ends later than it says.
        if (connecting)
            left = qMin(left, qint64(bounds.connectMs) - sinceStart);
        // Past its bound the step is ending: the most is what has been waited.
        const qint64 mostSeconds = left > 0 ? (still + left + 999) / 1000 : still / 1000;
        const QString far = !file.isEmpty() || done > 0 ? howFar(done, total) : QString();
        return QStringLiteral("等待伺服器回應: %1%2 … %3 秒 (最多 %4 秒)")
            .arg(phase, far)
            .arg(still / 1000)
            .arg(mostSeconds);
    }

    // message, unless the step failed for the server's protection.
    static QString orSecurity(const FtpResult &r, const QString &message)
    {
        const QString sec = securityMessage(r.stop);
        return sec.isEmpty() ? message : sec;
    }

    // The shared first steps; the failure message, or empty text when logged in.
    QString open()
    {
        // A value meant to turn TLS on but mistyped must not send the account in clear.
        const QString tls = setting(QStringLiteral("FtpTLS")).trimmed();
        if (!tls.isEmpty() && tls.compare(u"Required"_qs, Qt::CaseInsensitive) != 0
            && tls.compare(u"N"_qs, Qt::CaseInsensitive) != 0 && tls.compare(u"No"_qs, Qt::CaseInsensitive) != 0)
            return QStringLiteral("FtpTLS 設定值無效: %1 (應為 Required、N 或空白)").arg(tls);
        if (!ftp.isValid())
            return QStringLiteral("無法開啟連線");
        begin(QStringLiteral("連線登入 ") + host, true);
        const FtpResult r = ftp.login();
        if (!r.ok)
            return orSecurity(r, QStringLiteral("無法登入FTP"));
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
        Session s(QStringLiteral("傳送檔案"), status);
        QString msg = s.open();
        if (msg.isEmpty()) {
            s.begin(QStringLiteral("進入上傳目錄 ") + sendDir);
            const FtpResult cd = s.ftp.changeDir(sendDir);
            if (!cd.ok)
                msg = Session::orSecurity(cd, QStringLiteral("無法CD到上傳目錄:") + sendDir);
        }
        if (msg.isEmpty()) {
            s.begin(QStringLiteral("傳送檔案 ") + pvRemoteFile);
            const FtpResult put = s.ftp.put(pvLocalFile, pvRemoteFile);
            if (put.stop == FtpStop::TimedOut)
                msg = QStringLiteral("傳送檔案逾時:") + pvRemoteFile;
            else if (!put.ok)
                msg = Session::orSecurity(put, QStringLiteral("無法存取檔案"));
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
              const FtpStatusLine &status, QStringList *fetched)
{
    bool result = false;
    try {
        const QString getDir = setting(QStringLiteral("GetDir"));
        Session s(QStringLiteral("接收檔案"), status);
        QString msg = s.open();
        if (msg.isEmpty()) {
            s.begin(QStringLiteral("進入下載目錄 ") + getDir);
            const FtpResult cd = s.ftp.changeDir(getDir);
            if (!cd.ok)
                msg = Session::orSecurity(cd, QStringLiteral("無法CD到下載目錄:") + getDir);
        }
        QList<FtpName> names;
        if (msg.isEmpty()) {
            s.begin(QStringLiteral("讀取下載目錄 ") + getDir);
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
                msg = Session::orSecurity(listing, QStringLiteral("沒有下載檔案.."));
        }
        if (msg.isEmpty()) {
            for (const FtpName &entry : std::as_const(names)) {
                s.begin(QStringLiteral("接收檔案 ") + printable(entry.name));
                const FtpResult got = s.ftp.get(entry, pvLocalDir + u'/' + GetFileName(entry.name));
                if (got.stop == FtpStop::TimedOut)
                    msg = QStringLiteral("接收檔案逾時:") + printable(entry.name);
                else if (!got.ok)
                    msg = Session::orSecurity(got, QStringLiteral("無法存取檔案"));
                if (!msg.isEmpty())
                    break;
                pvFileList += entry.name + u',';
                if (fetched)
                    fetched->append(entry.name);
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
