#pragma once
#include <QString>
#include <memory>

#include "support/loopbackserver.h"

// An SFTP server of one test on 127.0.0.1 and a free port: Debian's asyncssh (run by
// sftpserver.py beside this file) serving a temporary root as "/" to one user, who logs in by
// password or by key; its host key and the user's keys are made fresh by ssh-keygen. Stopped in
// the destructor (and killed with the test program should that die first). A cut transfer drops
// the connection.
//
// When /usr/bin/python3, its asyncssh or ssh-keygen is missing the test is skipped, or failed
// when the environment sets ZHQ_REQUIRE_SERVERS=1. A server that will not start fails the test.
class SftpServer : public LoopbackServer
{
public:
    static std::unique_ptr<SftpServer> require();

    // "sftp://127.0.0.1:PORT", as FtpHostIP carries it.
    QString host() const;

    // Known-hosts files: one naming this server's key; one naming another key for this server
    // (as after the server's key changed); one naming only another server.
    QString knownHosts() const { return ownFile(QStringLiteral("known_hosts")); }
    QString changedKnownHosts() const { return ownFile(QStringLiteral("changed_known_hosts")); }
    QString otherKnownHosts() const { return ownFile(QStringLiteral("other_known_hosts")); }
    // A private key the server lets the user in by, and one it does not.
    QString userKey() const { return ownFile(QStringLiteral("user_key")); }
    QString strangerKey() const { return ownFile(QStringLiteral("stranger_key")); }

private:
    SftpServer() = default;
    bool start(QString *error);
    bool makeKeys(QString *error);
};
