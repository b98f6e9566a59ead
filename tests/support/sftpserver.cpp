#include "support/sftpserver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTcpServer>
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

bool haveAsyncssh()
{
    if (!QFileInfo(kPython).isExecutable() || QStandardPaths::findExecutable(u"ssh-keygen"_qs).isEmpty())
        return false;
    QProcess p;
    p.start(kPython, {u"-W"_qs, u"ignore"_qs, u"-c"_qs, u"import asyncssh"_qs});
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The server's SSH banner on a fresh connection.
bool answers(int port)
{
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, quint16(port));
    if (!s.waitForConnected(2000))
        return false;
    while (s.bytesAvailable() < 4)
        if (!s.waitForReadyRead(5000))
            return false;
    return s.readAll().startsWith("SSH-");
}

bool keygen(const QString &file, QString *error)
{
    QFile::remove(file);
    QFile::remove(file + u".pub"_qs);
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(u"ssh-keygen"_qs, {u"-q"_qs, u"-t"_qs, u"ed25519"_qs, u"-N"_qs, QString(), u"-C"_qs, u"zhq-test"_qs,
                               u"-f"_qs, file});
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
    const QList<QByteArray> parts = readAll(pubFile).trimmed().split(' ');
    return parts.size() >= 2 ? parts[0] + ' ' + parts[1] : QByteArray();
}
} // namespace

std::unique_ptr<SftpServer> SftpServer::require()
{
    if (!haveAsyncssh()) {
        const QString why = u"SFTP tests need "_qs + kPython + u" with asyncssh (python3-asyncssh) and ssh-keygen"_qs;
        if (qgetenv("ZHQ_REQUIRE_SERVERS") == "1")
            QTest::qFail(qPrintable(why + u" (ZHQ_REQUIRE_SERVERS=1)"_qs), __FILE__, __LINE__);
        else
            QTest::qSkip(qPrintable(why), __FILE__, __LINE__);
        return nullptr;
    }
    std::unique_ptr<SftpServer> server(new SftpServer);
    QString error;
    if (!server->start(&error)) {
        QTest::qFail(qPrintable(u"SFTP test server did not start: "_qs + error), __FILE__, __LINE__);
        return nullptr;
    }
    return server;
}

bool SftpServer::makeKeys(QString *error)
{
    const QString host = m_keys.filePath(u"host_key"_qs);
    const QString otherHost = m_keys.filePath(u"other_host_key"_qs);
    if (!keygen(host, error) || !keygen(otherHost, error) || !keygen(userKey(), error) || !keygen(strangerKey(), error))
        return false;
    return writeAll(m_keys.filePath(u"authorized_keys"_qs), readAll(userKey() + u".pub"_qs));
}

bool SftpServer::start(QString *error)
{
    if (!m_root.isValid() || !m_keys.isValid()) {
        *error = u"no temporary folder"_qs;
        return false;
    }
    if (!makeKeys(error))
        return false;
    for (int attempt = 0; attempt < 5; ++attempt) {
        m_port = freePort();
        const QByteArray name = "[127.0.0.1]:" + QByteArray::number(m_port) + ' ';
        if (!writeAll(knownHosts(), "# other hosts first\n[127.0.0.2]:22 " + publicKey(m_keys.filePath(u"other_host_key.pub"_qs))
                                        + '\n' + name + publicKey(m_keys.filePath(u"host_key.pub"_qs)) + '\n')
            || !writeAll(changedKnownHosts(), name + publicKey(m_keys.filePath(u"other_host_key.pub"_qs)) + '\n')
            || !writeAll(otherKnownHosts(), "[127.0.0.2]:22 " + publicKey(m_keys.filePath(u"host_key.pub"_qs)) + '\n')) {
            *error = u"cannot write the known-hosts files"_qs;
            return false;
        }
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        m_process.start(kPython, {u"-W"_qs, u"ignore"_qs, QStringLiteral(ZHQ_SOURCE_DIR "/tests/support/sftpserver.py"),
                                  QString::number(m_port), m_root.path(), user(), password(),
                                  m_keys.filePath(u"host_key"_qs), m_keys.filePath(u"authorized_keys"_qs)});
        if (!m_process.waitForStarted(30000)) {
            *error = m_process.errorString();
            return false;
        }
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

SftpServer::~SftpServer()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
}

QString SftpServer::host() const
{
    return u"sftp://127.0.0.1:"_qs + QString::number(m_port);
}

bool SftpServer::mkdir(const QString &relative) const
{
    return QDir(m_root.path()).mkpath(relative);
}

bool SftpServer::writeFile(const QString &relative, const QByteArray &bytes) const
{
    return writeAll(path(relative), bytes);
}

QByteArray SftpServer::readFile(const QString &relative) const
{
    return readAll(path(relative));
}

bool SftpServer::cutTransfersAfter(qint64 bytes) const
{
    if (bytes < 0)
        return QFile::remove(path(u".cut-after"_qs)) || !QFile::exists(path(u".cut-after"_qs));
    return writeFile(u".cut-after"_qs, QByteArray::number(bytes) + '\n');
}

bool SftpServer::setRenameRefused(bool refused) const
{
    if (!refused)
        return QFile::remove(path(u".no-rename"_qs)) || !QFile::exists(path(u".no-rename"_qs));
    return writeFile(u".no-rename"_qs, "1\n");
}
