#pragma once
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

// An SFTP server of one test on 127.0.0.1 and a free port: Debian's asyncssh (run by
// sftpserver.py beside this file) serving a temporary root as "/" to one user, who logs in by
// password or by key; its host key and the user's keys are made fresh by ssh-keygen. Stopped in
// the destructor (and killed with the test program should that die first).
//
// When /usr/bin/python3, its asyncssh or ssh-keygen is missing the test is skipped, or failed
// when the environment sets ZHQ_REQUIRE_SERVERS=1. A server that will not start fails the test.
class SftpServer
{
public:
    static std::unique_ptr<SftpServer> require();
    ~SftpServer();

    // "sftp://127.0.0.1:PORT", as FtpHostIP carries it.
    QString host() const;
    QString user() const { return QStringLiteral("hq"); }
    QString password() const { return QStringLiteral("Hq:pw@1/x"); }
    QString root() const { return m_root.path(); }
    QString path(const QString &relative) const { return m_root.filePath(relative); }
    bool mkdir(const QString &relative) const;
    bool writeFile(const QString &relative, const QByteArray &bytes) const;
    QByteArray readFile(const QString &relative) const;

    // Known-hosts files: one naming this server's key; one naming another key for this server
    // (as after the server's key changed); one naming only another server.
    QString knownHosts() const { return m_keys.filePath(QStringLiteral("known_hosts")); }
    QString changedKnownHosts() const { return m_keys.filePath(QStringLiteral("changed_known_hosts")); }
    QString otherKnownHosts() const { return m_keys.filePath(QStringLiteral("other_known_hosts")); }
    // A private key the server lets the user in by, and one it does not.
    QString userKey() const { return m_keys.filePath(QStringLiteral("user_key")); }
    QString strangerKey() const { return m_keys.filePath(QStringLiteral("stranger_key")); }

    // Every later file transfer, either way, drops the connection past bytes; negative: whole.
    bool cutTransfersAfter(qint64 bytes) const;
    // While refused, every rename fails.
    bool setRenameRefused(bool refused) const;

private:
    SftpServer() = default;
    bool start(QString *error);
    bool makeKeys(QString *error);

    QTemporaryDir m_root;
    QTemporaryDir m_keys;
    QProcess m_process;
    int m_port = 0;
};
