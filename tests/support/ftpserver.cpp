/*
 * Runs a local FTP server script for the tests and steers it while it runs. require() checks that
 * the tools are there, then start() puts the options together, with fresh certificates for TLS,
 * and launches the script. From then on the two sides talk through files: the log named in the
 * options brings the received commands back, and small control files ask for slow, stalled or
 * endless answers. SilentServer is separate and needs no script: it lets clients connect and sends
 * them nothing.
 */
#include "support/ftpserver.h"

#include <QFile>
#include <QProcess>

namespace {
// Runs a tool to its end; false, with what it said, when it fails.
bool run(const QString &program, const QStringList &args, const QString &dir, QString *error)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    // Merged so that the error text also holds what the tool wrote to its error stream.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // The wait fails both when the tool did not start and when it still runs after 60 seconds. A
    // crash or a nonzero exit code counts as failure too, and the last 1000 characters of output
    // go into the error.
    if (p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        return true;
    *error = program + u": "_qs + QString::fromLocal8Bit(p.readAll()).right(1000);
    return false;
}
} // namespace

// Gives null when a tool is missing and also when the start fails, so callers must check the
// result. TLS needs the openssl program as well, because makeCertificates() runs it.
std::unique_ptr<FtpServer> FtpServer::require(Kind kind)
{
    const bool tls = kind == Kind::Tls;
    if (!available(tls ? QStringList{u"pyftpdlib"_qs, u"OpenSSL"_qs} : QStringList{u"pyftpdlib"_qs},
                   tls ? QStringList{u"openssl"_qs} : QStringList(), u"FTP tests"_qs,
                   u"with pyftpdlib (python3-pyftpdlib)"_qs + (tls ? u", python3-openssl and openssl"_qs : QString())))
        return nullptr;
    std::unique_ptr<FtpServer> server(new FtpServer);
    QString error;
    if (!server->start(kind, &error)) {
        failStart(u"FTP"_qs, error);
        return nullptr;
    }
    return server;
}

bool FtpServer::start(Kind kind, QString *error)
{
    QStringList options{u"--log"_qs, ownFile(u"commands.log"_qs)};
    // The certificates come first, as server.pem has to exist when the script starts with --tls.
    if (kind == Kind::Tls) {
        if (!makeCertificates(error))
            return false;
        options << u"--tls"_qs << ownFile(u"server.pem"_qs);
    }
    return startScript(
        u"ftpserver.py"_qs,
        [&](int, QStringList *args, QString *) {
            *args = options;
            return true;
        },
        "220", error);
}

// A test authority, a certificate from it for 127.0.0.1 and localhost, and an unrelated
// authority: two days each, made fresh for every server.
bool FtpServer::makeCertificates(QString *error)
{
    const QString openssl = u"openssl"_qs;
    const QString dir = ownFolder();
    // The certificate signs itself (-x509), and the key is stored without a passphrase (-nodes),
    // so openssl does not stop to ask for one.
    const auto authority = [&](const QString &name, const QString &cn) {
        return run(openssl, {u"req"_qs, u"-x509"_qs, u"-newkey"_qs, u"rsa:2048"_qs, u"-nodes"_qs, u"-keyout"_qs,
                             name + u".key"_qs, u"-out"_qs, name + u".pem"_qs, u"-days"_qs, u"2"_qs, u"-subj"_qs, cn},
                   dir, error);
    };
    QFile ext(ownFile(u"server.ext"_qs));
    if (!ext.open(QIODevice::WriteOnly) || ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n") < 0) {
        *error = u"cannot write the certificate's extensions"_qs;
        return false;
    }
    // Closed here so that the text is on disk before openssl reads it through -extfile.
    ext.close();
    // The order matters: ca.pem and ca.key must exist before they sign server.csr. The chain stops
    // at the first step that fails, with the error already set by run(). The other authority signs
    // nothing here.
    if (!authority(u"ca"_qs, u"/CN=ZHQ701 Test CA"_qs) || !authority(u"other-ca"_qs, u"/CN=ZHQ701 Other CA"_qs)
        || !run(openssl, {u"req"_qs, u"-newkey"_qs, u"rsa:2048"_qs, u"-nodes"_qs, u"-keyout"_qs, u"server.key"_qs,
                          u"-out"_qs, u"server.csr"_qs, u"-subj"_qs, u"/CN=127.0.0.1"_qs},
                dir, error)
        || !run(openssl, {u"x509"_qs, u"-req"_qs, u"-in"_qs, u"server.csr"_qs, u"-CA"_qs, u"ca.pem"_qs, u"-CAkey"_qs,
                          u"ca.key"_qs, u"-CAcreateserial"_qs, u"-out"_qs, u"server.crt"_qs, u"-days"_qs, u"2"_qs,
                          u"-extfile"_qs, u"server.ext"_qs},
                dir, error))
        return false;
    // Joins the certificate and its private key, in that order, into the one file passed with
    // --tls.
    QFile pem(ownFile(u"server.pem"_qs));
    QFile crt(ownFile(u"server.crt"_qs));
    QFile key(ownFile(u"server.key"_qs));
    if (!pem.open(QIODevice::WriteOnly) || !crt.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly)
        || pem.write(crt.readAll() + key.readAll()) <= 0) {
        *error = u"cannot write the server's certificate"_qs;
        return false;
    }
    return true;
}

// Empties the log after reading it, so each call gives the commands logged since the one before. A
// log that cannot be opened looks the same as no commands.
QStringList FtpServer::takeCommands() const
{
    QFile log(ownFile(u"commands.log"_qs));
    if (!log.open(QIODevice::ReadWrite))
        return {};
    const QStringList lines = QString::fromLatin1(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
    log.resize(0);
    return lines;
}

QString FtpServer::host() const
{
    return u"127.0.0.1:"_qs + QString::number(port());
}

bool FtpServer::setExtraNames(const QString &folder, const QStringList &names) const
{
    return writeFile(folder + u"/.extra-names"_qs, names.join(u'\n').toUtf8() + '\n');
}

bool FtpServer::trickleTransfers(int bytesPerSecond) const
{
    return setControl(u".trickle"_qs, bytesPerSecond > 0 ? QByteArray::number(bytesPerSecond) + '\n' : QByteArray());
}

bool FtpServer::stallDownloadsAfter(qint64 bytes) const
{
    // Zero is a real value here, unlike in trickleTransfers(): 0 is written as a number, and only
    // a negative count passes empty content.
    return setControl(u".stall-after"_qs, bytes >= 0 ? QByteArray::number(bytes) + '\n' : QByteArray());
}

bool FtpServer::setEndlessListing(const QString &folder, Endless kind) const
{
    const QByteArray mode = kind == Endless::Names ? "names\n"
                            : kind == Endless::Line ? "line\n"
                            : kind == Endless::Slow ? "slow\n"
                                                    : QByteArray();
    return setControl(folder + u"/.endless-listing"_qs, mode);
}

bool FtpServer::setRenameReplaces(bool replaces) const
{
    // The sense is turned round: the control is named for not replacing, so false writes 1 and
    // true passes empty content.
    return setControl(u".no-replace-rename"_qs, replaces ? QByteArray() : QByteArray("1\n"));
}

SilentServer::SilentServer()
{
    // Never accepted: the kernel completes the connections into the backlog, and nothing is
    // ever written to them.
    m_server.listen(QHostAddress::LocalHost, 0);
}

QString SilentServer::host() const
{
    // The server listens on port 0, which makes the system pick a free port, so the number has to
    // be asked for here.
    return u"127.0.0.1:"_qs + QString::number(m_server.serverPort());
}
