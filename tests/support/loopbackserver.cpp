/*
 * Runs a Python server script as a child process and changes its behaviour while it runs through
 * small files in the folder it serves. available() comes first and settles skip or fail;
 * startScript() then picks a port, launches the script and probes the socket until the expected
 * greeting arrives. The two temporary folders outlive the process, because the destructor body
 * ends it before the members go.
 */
#include "support/loopbackserver.h"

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

// Port 0 lets the system choose. The probe closes on return, so another process can take the port
// before the script binds it; startScript() therefore tries again with a new one.
int freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// The server's first words on a fresh connection.
bool greets(int port, const QByteArray &greeting)
{
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, quint16(port));
    if (!s.waitForConnected(2000))
        return false;
    while (s.bytesAvailable() < 4)
        if (!s.waitForReadyRead(5000))
            return false;
    return s.readAll().startsWith(greeting);
}
} // namespace

// One interpreter run imports all the modules together, so a single missing one fails the check.
// qFail and qSkip only record the result and do not leave the test function: the caller must
// return on false.
bool LoopbackServer::available(const QStringList &modules, const QStringList &tools, const QString &what,
                               const QString &needs)
{
    bool have = QFileInfo(kPython).isExecutable();
    for (const QString &tool : tools)
        have = have && !QStandardPaths::findExecutable(tool).isEmpty();
    if (have) {
        QProcess p;
        p.start(kPython, {u"-W"_qs, u"ignore"_qs, u"-c"_qs, u"import "_qs + modules.join(u", "_qs)});
        have = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    if (have)
        return true;
    const QString why = what + u" need "_qs + kPython + u' ' + needs;
    if (qgetenv("ZHQ_REQUIRE_SERVERS") == "1")
        QTest::qFail(qPrintable(why + u" (ZHQ_REQUIRE_SERVERS=1)"_qs), __FILE__, __LINE__);
    else
        QTest::qSkip(qPrintable(why), __FILE__, __LINE__);
    return false;
}

void LoopbackServer::failStart(const QString &what, const QString &error)
{
    QTest::qFail(qPrintable(what + u" test server did not start: "_qs + error), __FILE__, __LINE__);
}

bool LoopbackServer::startScript(const QString &script, const Arguments &args, const QByteArray &greeting,
                                 QString *error)
{
    if (!m_root.isValid() || !m_own.isValid()) {
        *error = u"no temporary folder"_qs;
        return false;
    }
    // A fresh port each time; after the fifth failure *error holds the output of the last attempt.
    // An error from args or a failed launch ends the loop at once, since another port would not
    // help.
    for (int attempt = 0; attempt < 5; ++attempt) {
        m_port = freePort();
        QStringList scriptArgs;
        if (!args(m_port, &scriptArgs, error))
            return false;
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        // Runs in the child between fork and exec; the setting survives the exec into Python.
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        m_process.start(kPython, QStringList{u"-B"_qs, u"-W"_qs, u"ignore"_qs, QStringLiteral(ZHQ_SOURCE_DIR "/tests/support/") + script,
                                             QString::number(m_port), m_root.path(), user(), password()}
                                     + scriptArgs);
        if (!m_process.waitForStarted(30000)) {
            *error = m_process.errorString();
            return false;
        }
        // Started when it greets; gone when the port was taken. No clock: each probe waits on
        // the process or the socket.
        for (int probe = 0; probe < 600; ++probe) {
            if (m_process.state() == QProcess::NotRunning)
                break;
            if (greets(m_port, greeting))
                return true;
            // Paces the probes when connections are refused at once, and lets QProcess notice an
            // exit, as no event loop runs here to update state().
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

LoopbackServer::~LoopbackServer()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
}

bool LoopbackServer::mkdir(const QString &relative) const
{
    return QDir(m_root.path()).mkpath(relative);
}

bool LoopbackServer::writeFile(const QString &relative, const QByteArray &bytes) const
{
    const QString p = path(relative);
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray LoopbackServer::readFile(const QString &relative) const
{
    QFile f(path(relative));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool LoopbackServer::setControl(const QString &relative, const QByteArray &bytes) const
{
    // Null removes the file, while empty but not null writes an empty one. Removing a file that is
    // not there counts as success.
    if (bytes.isNull())
        return QFile::remove(path(relative)) || !QFile::exists(path(relative));
    return writeFile(relative, bytes);
}

bool LoopbackServer::cutTransfersAfter(qint64 bytes) const
{
    // 100 writes "100\n", 0 writes "0\n" and -1 removes the file.
    return setControl(u".cut-after"_qs, bytes >= 0 ? QByteArray::number(bytes) + '\n' : QByteArray());
}

bool LoopbackServer::setRenameRefused(bool refused) const
{
    return setControl(u".no-rename"_qs, refused ? QByteArray("1\n") : QByteArray());
}
