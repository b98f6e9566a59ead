/*
 * Makes fresh keys, writes the files that say who trusts whom, and hands the script its arguments
 * through the loopback base class. The keys must exist before the start, because the known-hosts
 * files are built from their public halves. The second host key is never given to the server; it
 * serves only as the wrong key in those files.
 */
#include "support/sftpserver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {
bool keygen(const QString &file, QString *error)
{
    // ssh-keygen asks before it overwrites a key file, and nobody is there to answer.
    QFile::remove(file);
    QFile::remove(file + u".pub"_qs);
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(u"ssh-keygen"_qs, {u"-q"_qs, u"-t"_qs, u"ed25519"_qs, u"-N"_qs, QString(), u"-C"_qs, u"zhq-test"_qs,
                               u"-f"_qs, file});
    // The wait also returns false when the program could not be started; the exit code means
    // something only after a normal exit.
    if (p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        return true;
    *error = u"ssh-keygen: "_qs + QString::fromLocal8Bit(p.readAll());
    return false;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// "type base64" of a public key file.
QByteArray publicKey(const QString &pubFile)
{
    // Drops the trailing comment: "ssh-ed25519 AAAA zhq-test" becomes "ssh-ed25519 AAAA". A
    // missing file reads as empty and gives an empty result.
    const QList<QByteArray> parts = readAll(pubFile).trimmed().split(' ');
    return parts.size() >= 2 ? parts[0] + ' ' + parts[1] : QByteArray();
}
} // namespace

std::unique_ptr<SftpServer> SftpServer::require()
{
    if (!available({u"asyncssh"_qs}, {u"ssh-keygen"_qs}, u"SFTP tests"_qs,
                   u"with asyncssh (python3-asyncssh) and ssh-keygen"_qs))
        return nullptr;
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<SftpServer> server(new SftpServer);
    QString error;
    if (!server->start(&error)) {
        failStart(u"SFTP"_qs, error);
        return nullptr;
    }
    return server;
}

bool SftpServer::makeKeys(QString *error)
{
    // Stops at the first key that fails, so the error text is that key's.
    if (!keygen(ownFile(u"host_key"_qs), error) || !keygen(ownFile(u"other_host_key"_qs), error)
        || !keygen(userKey(), error) || !keygen(strangerKey(), error))
        return false;
    // Only the user key is listed here, which is what makes the stranger key one the server
    // refuses.
    return writeAll(ownFile(u"authorized_keys"_qs), readAll(userKey() + u".pub"_qs));
}

bool SftpServer::start(QString *error)
{
    if (!makeKeys(error))
        return false;
    const QByteArray hostKey = publicKey(ownFile(u"host_key.pub"_qs));
    const QByteArray otherHostKey = publicKey(ownFile(u"other_host_key.pub"_qs));
    // The known-hosts files name the port, so they are written for each one tried.
    const auto args = [&](int port, QStringList *args, QString *why) {
        const QByteArray name = "[127.0.0.1]:" + QByteArray::number(port) + ' ';
        // The matching line comes last, after a comment and another host with another key, so a
        // reader has to search by name rather than take the first entry.
        if (!writeAll(knownHosts(), "# other hosts first\n[127.0.0.2]:22 " + otherHostKey + '\n' + name + hostKey + '\n')
            || !writeAll(changedKnownHosts(), name + otherHostKey + '\n')
            || !writeAll(otherKnownHosts(), "[127.0.0.2]:22 " + hostKey + '\n')) {
            *why = u"cannot write the known-hosts files"_qs;
            return false;
        }
        *args = QStringList{ownFile(u"host_key"_qs), ownFile(u"authorized_keys"_qs)};
        return true;
    };
    return startScript(u"sftpserver.py"_qs, args, "SSH-", error);
}

QString SftpServer::host() const
{
    return u"sftp://127.0.0.1:"_qs + QString::number(port());
}
