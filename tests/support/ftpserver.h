#pragma once
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <memory>

#include "support/loopbackserver.h"

// An FTP server of one test on 127.0.0.1 and a free port: Debian's pyftpdlib (run by
// ftpserver.py beside this file) serving a temporary root to one user with write rights;
// stopped in the destructor (and killed with the test program should that die first).
// Transfers cut, as a dropped link cuts them, close both connections without a reply.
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
class FtpServer : public LoopbackServer
{
public:
    enum class Kind { Plain, Tls };
    static std::unique_ptr<FtpServer> require(Kind kind = Kind::Plain);

    // "127.0.0.1:PORT", as FtpHostIP carries it.
    QString host() const;
    // Tls: the authority that signed the server's certificate, and another one that did not.
    QString caFile() const { return ownFile(QStringLiteral("ca.pem")); }
    QString otherCaFile() const { return ownFile(QStringLiteral("other-ca.pem")); }
    // Every command received so far, as "VERB tls" or "VERB clear" after the control
    // connection it came over; clears the record.
    QStringList takeCommands() const;
    // Names the listing of folder shows besides its files (names it does not have).
    bool setExtraNames(const QString &folder, const QStringList &names) const;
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

private:
    FtpServer() = default;
    bool start(Kind kind, QString *error);
    bool makeCertificates(QString *error);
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
