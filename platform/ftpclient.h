#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// Bounds of every FTP exchange, so that a server that stops answering cannot hang the program.
struct FtpTimeouts
{
    int connectMs = 15000;    // TCP connect, the server's greeting and the login
    int acceptMs = 15000;     // the server's data connection back to us (active mode)
    int responseMs = 30000;   // any one reply on the control connection (whole seconds)
    long lowSpeedBytes = 1;   // a transfer slower than this many bytes a second ...
    int lowSpeedSeconds = 30; // ... for this long is given up
};

// The outcome of one FTP step. error never carries the password.
struct FtpResult
{
    bool ok = false;
    int code = 0; // libcurl's code; 0 when ok
    QString error;
};

// A name from a listing: decoded (UTF-8 when valid, else the legacy code page) and the bytes
// the server sent, which a fetch sends back unchanged.
struct FtpName
{
    QString name;
    QByteArray raw;
};

// A small FTP client over libcurl: active mode (PORT, no EPRT/EPSV), image transfers, user
// and password given apart from the URL. One connection is reused by the steps of one client
// and closed by close() or the destructor. Blocking; the progress callback runs during every
// step, so the caller can let its windows repaint.
class FtpClient
{
public:
    // host may carry ":port" (default 21); an IPv6 address with a port as "[addr]:port".
    // An empty user logs in anonymously.
    FtpClient(const QString &host, const QString &user, const QString &password);
    ~FtpClient();
    FtpClient(const FtpClient &) = delete;
    FtpClient &operator=(const FtpClient &) = delete;

    // file: the name being moved (empty while no file moves); total 0 when unknown.
    using Progress = std::function<void(const QString &file, qint64 done, qint64 total)>;
    void setProgress(Progress progress);
    void setTimeouts(const FtpTimeouts &timeouts);

    // False when the libcurl handle could not be made; every step then fails.
    bool isValid() const;
    // Connects and logs in.
    FtpResult login();
    // Makes dir the current folder for the steps that follow when the server can enter it.
    // A dir starting with "/" is absolute, any other is taken from the current folder.
    FtpResult changeDir(const QString &dir);
    // Stores the local file under remoteName in the current folder (replacing one there).
    FtpResult put(const QString &localFile, const QString &remoteName);
    // The names (NLST) of the current folder that match pattern ('*' any run, '?' one
    // character, letter case ignored), in the server's order. Folders are listed too.
    FtpResult listNames(const QString &pattern, QList<FtpName> *names);
    // Fetches a file of the current folder into localPath. The bytes go to a temporary file
    // beside it that replaces localPath only when the whole file has come.
    FtpResult get(const FtpName &remote, const QString &localPath);
    void close();

    static bool matchesPattern(const QString &name, const QString &pattern);

    // The bounds every new client starts with; tests shorten them. nullopt restores the
    // defaults.
    static FtpTimeouts defaultTimeouts();
    static void setDefaultTimeoutsForTest(std::optional<FtpTimeouts> timeouts);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
