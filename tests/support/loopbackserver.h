#pragma once
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

// The common half of the tests' servers: a Python script beside this file, run by
// /usr/bin/python3 on 127.0.0.1 and a free port, serving a temporary root as "/" to one user;
// stopped in the destructor (and killed with the test program should that die first). The
// scripts share servedroot.py, which reads the root's control files.
class LoopbackServer
{
public:
    LoopbackServer(const LoopbackServer &) = delete;
    LoopbackServer &operator=(const LoopbackServer &) = delete;

    int port() const { return m_port; }
    QString user() const { return QStringLiteral("hq"); }
    // Holds characters a URL would give meaning to.
    QString password() const { return QStringLiteral("Hq:pw@1/x"); }
    // The local folder the server shows as "/".
    QString root() const { return m_root.path(); }
    QString path(const QString &relative) const { return m_root.filePath(relative); }
    // Creates a folder, or a file with the bytes, under the root; false on failure.
    bool mkdir(const QString &relative) const;
    bool writeFile(const QString &relative, const QByteArray &bytes) const;
    QByteArray readFile(const QString &relative) const;

    // Every later file transfer, either way, is cut after bytes as a dropped link cuts it; a
    // negative count lets them whole again.
    bool cutTransfersAfter(qint64 bytes) const;
    // While refused, every rename fails.
    bool setRenameRefused(bool refused) const;

protected:
    LoopbackServer() = default;
    ~LoopbackServer();

    // Whether python3 imports every module and every tool is on PATH. When not, the running test
    // is skipped, or failed when the environment sets ZHQ_REQUIRE_SERVERS=1, with
    // "<what> need /usr/bin/python3 <needs>".
    static bool available(const QStringList &modules, const QStringList &tools, const QString &what,
                          const QString &needs);
    // Fails the running test: the server of what did not start.
    static void failStart(const QString &what, const QString &error);

    // Runs the script with the arguments args gives for a port until a fresh connection is
    // greeted with greeting; a few ports are tried, as the script exits when another process took
    // its port meanwhile. args may fail, with *error set.
    using Arguments = std::function<bool(int port, QStringList *args, QString *error)>;
    bool startScript(const QString &script, const Arguments &args, const QByteArray &greeting, QString *error);

    // Writes one of the root's control files, or removes it when bytes is null.
    bool setControl(const QString &relative, const QByteArray &bytes) const;
    // A file of the server's own folder (keys, logs), apart from the root it serves.
    QString ownFolder() const { return m_own.path(); }
    QString ownFile(const QString &name) const { return m_own.filePath(name); }

private:
    QTemporaryDir m_root;
    QTemporaryDir m_own;
    QProcess m_process;
    int m_port = 0;
};
