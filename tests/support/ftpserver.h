#pragma once
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>
#include <memory>

// An FTP server of one test on 127.0.0.1 and a free port: Debian's pyftpdlib (run by
// ftpserver.py beside this file) serving a temporary root to one user with write rights;
// stopped in the destructor (and killed with the test program should that die first).
//
//     std::unique_ptr<FtpServer> ftp = FtpServer::require();  // QSKIP / QFAIL already issued when null
//     if (!ftp)
//         return;
//     ftp->mkdir(u"down"_qs);
//
// When /usr/bin/python3 or its pyftpdlib is missing the test is skipped, or failed when the
// environment sets ZHQ_REQUIRE_SERVERS=1. A server that will not start fails the test.
//
// Tls: explicit TLS required on the control and data connections, with a certificate for
// 127.0.0.1 from an authority the server makes for itself (caFile()); needs python3-openssl and
// the openssl command.
class FtpServer
{
public:
    enum class Kind { Plain, Tls };
    static std::unique_ptr<FtpServer> require(Kind kind = Kind::Plain);
    ~FtpServer();

    // "127.0.0.1:PORT", as FtpHostIP carries it.
    QString host() const;
    // Tls: the authority that signed the server's certificate, and another one that did not.
    QString caFile() const { return m_keys.filePath(QStringLiteral("ca.pem")); }
    QString otherCaFile() const { return m_keys.filePath(QStringLiteral("other-ca.pem")); }
    // Every command received so far, as "VERB tls" or "VERB clear" after the control
    // connection it came over; clears the record.
    QStringList takeCommands() const;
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
    // Names the listing of folder shows besides its files (names it does not have).
    bool setExtraNames(const QString &folder, const QStringList &names) const;
    // Every later transfer, either way, is cut after bytes as a dropped link cuts it (both
    // connections close, no reply); a negative count lets them whole again.
    bool cutTransfersAfter(qint64 bytes) const;
    // Every later file transfer, either way, goes at about bytesPerSecond, as a stalling line
    // carries it; 0 lets them go at full speed again. Listings go at full speed.
    bool trickleTransfers(int bytesPerSecond) const;
    // Every later download stops after bytes and its link stays open, as a hung server keeps
    // it; a negative count lets them whole again.
    bool stallDownloadsAfter(qint64 bytes) const;
    // The listing of folder never ends: Names an endless run of short names, Line one name
    // that never ends, Slow short names at a few bytes a second; Off lists the folder again.
    enum class Endless { Off, Names, Line, Slow };
    bool setEndlessListing(const QString &folder, Endless kind) const;
    // False: a rename onto an existing file fails, as on servers that never replace a file so.
    bool setRenameReplaces(bool replaces) const;
    // While refused, every rename fails.
    bool setRenameRefused(bool refused) const;

private:
    FtpServer() = default;
    bool start(QString *error);
    bool makeCertificates(QString *error);

    Kind m_kind = Kind::Plain;
    QTemporaryDir m_root;
    QTemporaryDir m_keys;
    QProcess m_process;
    int m_port = 0;
};

// A server that accepts TCP connections and never says a word: for the timeouts.
class SilentServer
{
public:
    SilentServer();
    bool isListening() const { return m_server.isListening(); }
    QString host() const;

private:
    QTcpServer m_server;
};
