#include "support/ftpserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTest>
#include <csignal>
#include <sys/prctl.h>

namespace {
const QString kPython = QStringLiteral("/usr/bin/python3");

int freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

bool havePyftpdlib(bool tls)
{
    if (!QFileInfo(kPython).isExecutable())
        return false;
    if (tls && QStandardPaths::findExecutable(u"openssl"_qs).isEmpty())
        return false;
    QProcess p;
    p.start(kPython, {u"-c"_qs, tls ? u"import pyftpdlib, OpenSSL"_qs : u"import pyftpdlib"_qs});
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Runs a tool to its end; false, with what it said, when it fails.
bool run(const QString &program, const QStringList &args, const QString &dir, QString *error)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        return true;
    *error = program + u": "_qs + QString::fromLocal8Bit(p.readAll()).right(1000);
    return false;
}

// The server's greeting on a fresh control connection.
bool answers(int port)
{
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, quint16(port));
    if (!s.waitForConnected(2000))
        return false;
    while (s.bytesAvailable() < 4)
        if (!s.waitForReadyRead(5000))
            return false;
    return s.readAll().startsWith("220");
}
}

std::unique_ptr<FtpServer> FtpServer::require(Kind kind)
{
    if (!havePyftpdlib(kind == Kind::Tls)) {
        const QString why = u"FTP tests need "_qs + kPython + u" with pyftpdlib (python3-pyftpdlib)"_qs
                            + (kind == Kind::Tls ? u", python3-openssl and openssl"_qs : QString());
        if (qgetenv("ZHQ_REQUIRE_SERVERS") == "1")
            QTest::qFail(qPrintable(why + u" (ZHQ_REQUIRE_SERVERS=1)"_qs), __FILE__, __LINE__);
        else
            QTest::qSkip(qPrintable(why), __FILE__, __LINE__);
        return nullptr;
    }
    std::unique_ptr<FtpServer> server(new FtpServer);
    server->m_kind = kind;
    QString error;
    if (!server->start(&error)) {
        QTest::qFail(qPrintable(u"FTP test server did not start: "_qs + error), __FILE__, __LINE__);
        return nullptr;
    }
    return server;
}

bool FtpServer::start(QString *error)
{
    if (!m_root.isValid() || !m_keys.isValid()) {
        *error = u"no temporary folder"_qs;
        return false;
    }
    QStringList options{u"--log"_qs, m_keys.filePath(u"commands.log"_qs)};
    if (m_kind == Kind::Tls) {
        if (!makeCertificates(error))
            return false;
        options << u"--tls"_qs << m_keys.filePath(u"server.pem"_qs);
    }
    // pyftpdlib exits at once when another process took the port meanwhile: try a few.
    for (int attempt = 0; attempt < 5; ++attempt) {
        m_port = freePort();
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        m_process.start(kPython, QStringList{QStringLiteral(ZHQ_SOURCE_DIR "/tests/support/ftpserver.py"),
                                             QString::number(m_port), m_root.path(), user(), password()}
                                     + options);
        if (!m_process.waitForStarted(30000)) {
            *error = m_process.errorString();
            return false;
        }
        // Started when it greets; gone when the port was taken. No clock: each probe waits on
        // the process or the socket.
        for (int probe = 0; probe < 600; ++probe) {
            if (m_process.state() == QProcess::NotRunning)
                break;
            if (answers(m_port))
                return true;
            m_process.waitForFinished(100);
        }
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
        *error = QString::fromLocal8Bit(m_process.readAll()).right(2000);
    }
    return false;
}

// A test authority, a certificate from it for 127.0.0.1 and localhost, and an unrelated
// authority: two days each, made fresh for every server.
bool FtpServer::makeCertificates(QString *error)
{
    const QString openssl = u"openssl"_qs;
    const QString dir = m_keys.path();
    const auto authority = [&](const QString &name, const QString &cn) {
        return run(openssl, {u"req"_qs, u"-x509"_qs, u"-newkey"_qs, u"rsa:2048"_qs, u"-nodes"_qs, u"-keyout"_qs,
                             name + u".key"_qs, u"-out"_qs, name + u".pem"_qs, u"-days"_qs, u"2"_qs, u"-subj"_qs, cn},
                   dir, error);
    };
    QFile ext(m_keys.filePath(u"server.ext"_qs));
    if (!ext.open(QIODevice::WriteOnly) || ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n") < 0) {
        *error = u"cannot write the certificate's extensions"_qs;
        return false;
    }
    ext.close();
    if (!authority(u"ca"_qs, u"/CN=ZHQ701 Test CA"_qs) || !authority(u"other-ca"_qs, u"/CN=ZHQ701 Other CA"_qs)
        || !run(openssl, {u"req"_qs, u"-newkey"_qs, u"rsa:2048"_qs, u"-nodes"_qs, u"-keyout"_qs, u"server.key"_qs,
                          u"-out"_qs, u"server.csr"_qs, u"-subj"_qs, u"/CN=127.0.0.1"_qs},
                dir, error)
        || !run(openssl, {u"x509"_qs, u"-req"_qs, u"-in"_qs, u"server.csr"_qs, u"-CA"_qs, u"ca.pem"_qs, u"-CAkey"_qs,
                          u"ca.key"_qs, u"-CAcreateserial"_qs, u"-out"_qs, u"server.crt"_qs, u"-days"_qs, u"2"_qs,
                          u"-extfile"_qs, u"server.ext"_qs},
                dir, error))
        return false;
    QFile pem(m_keys.filePath(u"server.pem"_qs));
    QFile crt(m_keys.filePath(u"server.crt"_qs));
    QFile key(m_keys.filePath(u"server.key"_qs));
    if (!pem.open(QIODevice::WriteOnly) || !crt.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly)
        || pem.write(crt.readAll() + key.readAll()) <= 0) {
        *error = u"cannot write the server's certificate"_qs;
        return false;
    }
    return true;
}

QStringList FtpServer::takeCommands() const
{
    QFile log(m_keys.filePath(u"commands.log"_qs));
    if (!log.open(QIODevice::ReadWrite))
        return {};
    const QStringList lines = QString::fromLatin1(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
    log.resize(0);
    return lines;
}

FtpServer::~FtpServer()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
}

QString FtpServer::host() const
{
    return u"127.0.0.1:"_qs + QString::number(m_port);
}

bool FtpServer::mkdir(const QString &relative) const
{
    return QDir(m_root.path()).mkpath(relative);
}

bool FtpServer::setExtraNames(const QString &folder, const QStringList &names) const
{
    return writeFile(folder + u"/.extra-names"_qs, names.join(u'\n').toUtf8() + '\n');
}

bool FtpServer::cutTransfersAfter(qint64 bytes) const
{
    if (bytes < 0)
        return QFile::remove(path(u".cut-after"_qs)) || !QFile::exists(path(u".cut-after"_qs));
    return writeFile(u".cut-after"_qs, QByteArray::number(bytes) + '\n');
}

namespace {
// Writes or removes one of the server's control files.
bool control(const FtpServer &server, const QString &relative, const QByteArray &bytes)
{
    if (bytes.isNull())
        return QFile::remove(server.path(relative)) || !QFile::exists(server.path(relative));
    return server.writeFile(relative, bytes);
}
}

bool FtpServer::trickleTransfers(int bytesPerSecond) const
{
    return control(*this, u".trickle"_qs, bytesPerSecond > 0 ? QByteArray::number(bytesPerSecond) + '\n' : QByteArray());
}

bool FtpServer::stallDownloadsAfter(qint64 bytes) const
{
    return control(*this, u".stall-after"_qs, bytes >= 0 ? QByteArray::number(bytes) + '\n' : QByteArray());
}

bool FtpServer::setEndlessListing(const QString &folder, Endless kind) const
{
    const QByteArray mode = kind == Endless::Names ? "names\n"
                            : kind == Endless::Line ? "line\n"
                            : kind == Endless::Slow ? "slow\n"
                                                    : QByteArray();
    return control(*this, folder + u"/.endless-listing"_qs, mode);
}

bool FtpServer::setRenameReplaces(bool replaces) const
{
    return control(*this, u".no-replace-rename"_qs, replaces ? QByteArray() : QByteArray("1\n"));
}

bool FtpServer::setRenameRefused(bool refused) const
{
    return control(*this, u".no-rename"_qs, refused ? QByteArray("1\n") : QByteArray());
}

bool FtpServer::writeFile(const QString &relative, const QByteArray &bytes) const
{
    const QString p = path(relative);
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray FtpServer::readFile(const QString &relative) const
{
    QFile f(path(relative));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

SilentServer::SilentServer()
{
    // Never accepted: the kernel completes the connections into the backlog, and nothing is
    // ever written to them.
    m_server.listen(QHostAddress::LocalHost, 0);
}

QString SilentServer::host() const
{
    return u"127.0.0.1:"_qs + QString::number(m_server.serverPort());
}
