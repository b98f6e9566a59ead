#pragma once
#include <QString>
#include <QStringList>
#include <functional>

// The headquarters FTP exchange. Server, account and folders are the per-user settings of
// application "ZMSendZHQ", section "FTP" (FtpHostIP, FtpUserName, FtpPassword, SendDir, GetDir;
// FtpTLS=Required, FtpPassive=Y, FtpCAFile, FtpKnownHosts, FtpKeyFile: see FtpSecurity), read
// afresh by every call; an FtpTLS other than Required, N or empty refuses before connecting.
// FtpHostIP's scheme picks plain FTP, FTPS ("ftps://") or SFTP ("sftp://");
// a server refused for its certificate, its host key or its protection fails with its own message. Each call opens its own connection and closes it again. A failure
// returns false, writes its message to the run log and puts it into pvRtnMsg, which is left
// alone otherwise. status, when given, is told which file moves and how far it is, and once
// nothing has moved for a second, what the step waits for, the seconds waited and the most it
// may take ("等待伺服器回應: 連線登入 192.168.1.5 … 12 秒 (最多 15 秒)"), a few times a second
// at most; windows repaint meanwhile. Every step ends by its deadline (FtpClient),
// which grows with its file's size; a timed-out transfer names its file in the message.

using FtpStatusLine = std::function<void(const QString &text)>;

inline const QString kFtpSettingsApp = QStringLiteral("ZMSendZHQ");
inline const QString kFtpSettingsSection = QStringLiteral("FTP");

// Puts pvLocalFile into SendDir under the bare name pvRemoteFile. The name is given only to the
// whole file: a transfer cut short leaves whatever the server held under it before.
bool ZMFTPSend(const QString &pvLocalFile, const QString &pvRemoteFile, QString &pvRtnMsg,
               const FtpStatusLine &status = {});
// Fetches every file of GetDir whose name matches pvPattern into pvLocalDir, replacing local
// copies, and appends each name and "," to pvFileList (and the name to fetched, when given: a
// name may hold a comma). Names that are not plain file names
// (empty, holding "/", "\" or control characters, "." or "..") are skipped and logged. A listing
// too long for any real folder fails with its own message. A local symbolic link in the way is
// replaced by the fetched file; its target is never written.
bool ZMFTPGet(const QString &pvLocalDir, const QString &pvPattern, QString &pvFileList, QString &pvRtnMsg,
              const FtpStatusLine &status = {}, QStringList *fetched = nullptr);
// The text after the last "/" or "\" of path; path itself when it has neither.
QString GetFileName(const QString &path);
