#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QFile;

// Bounds of every FTP exchange, so that a server that stops answering, or answers a few bytes
// at a time, cannot hang the program.
struct FtpTimeouts
{
    int connectMs = 15000;    // TCP connect, the server's greeting and the login
    int acceptMs = 15000;     // the server's data connection back to us (active mode)
    int responseMs = 30000;   // any one reply on the control connection (whole seconds)
    long lowSpeedBytes = 1;   // a transfer slower than this many bytes a second ...
    int lowSpeedSeconds = 30; // ... for this long is given up
    // Every step ends by its deadline: deadlineMinMs, and one second more for every
    // deadlineBytesPerSecond bytes of its file (or listing) that have moved. A whole file thus
    // has minimum + size / rate; a step that falls behind the rate on average, once the
    // minimum is spent, ends however large a size the server announces.
    int deadlineMinMs = 30000;
    long deadlineBytesPerSecond = 8192; // 64 kbit/s: slower than any line worth waiting for
};

// Why a step failed, where the caller tells it apart. The last five refuse a server that cannot
// prove who it is or will not keep the exchange encrypted; nothing is sent in clear after them.
enum class FtpStop {
    None,
    Failed,
    TimedOut,
    ListingTooLong,
    TlsRefused,          // TLS required, and the server refused AUTH TLS (before the user name)
    TlsDowngrade,        // the server would not protect the data connection, or no TLS handshake
    CertificateRejected, // the server's certificate does not verify (or the CA file is unusable)
    HostKeyUnknown,      // SFTP: no line of the known-hosts file names the server
    HostKeyChanged,      // SFTP: the known-hosts file holds another key for the server
};

// The protection of an exchange beside the host's scheme: "ftps://" (explicit TLS, AUTH TLS,
// control and data connections, port 21 unless given), "sftp://" (SSH, port 22) or "ftp://" and
// no scheme (plain FTP). TLS verifies the server's certificate and name, TLS 1.2 at least; SFTP
// accepts only a host key that matches a line of the known-hosts file.
struct FtpSecurity
{
    bool requireTls = false; // plain FTP hosts speak explicit TLS as ftps:// does
    bool passive = false;    // FTP: PASV/EPSV in place of PORT
    QString caFile;          // TLS: the authorities trusted; empty: the system's store
    QString knownHosts;      // SFTP: empty: ~/.ssh/known_hosts
    QString keyFile;         // SFTP: a private key (no passphrase) to log in with before the password
};

// The outcome of one FTP step. error never carries the password.
struct FtpResult
{
    bool ok = false;
    int code = 0; // libcurl's code; 0 when ok
    QString error;
    FtpStop stop = FtpStop::None; // Failed, TimedOut or ListingTooLong when not ok
};

// A name from a listing: decoded (UTF-8 when valid, else the legacy code page) and the bytes
// the server sent, which a fetch sends back unchanged.
struct FtpName
{
    QString name;
    QByteArray raw;
};

// A small FTP, FTPS and SFTP client over libcurl: active mode (PORT, no EPRT/EPSV) unless
// passive is asked for, image transfers, user and password given apart from the URL. A libcurl
// whose active mode cannot carry TLS (7.87 to 7.88) makes FTPS passive. One connection is reused by the steps of one client
// and closed by close() or the destructor. Blocking; the progress callback runs during every
// step (about once a second at least, also while nothing moves), so the caller can let its
// windows repaint and show how far the step is.
class FtpClient
{
public:
    // host may carry a scheme (see FtpSecurity) and ":port"; an IPv6 address with a port as
    // "[addr]:port". An empty user logs in anonymously (FTP only).
    FtpClient(const QString &host, const QString &user, const QString &password,
              const FtpSecurity &security = {});
    ~FtpClient();
    FtpClient(const FtpClient &) = delete;
    FtpClient &operator=(const FtpClient &) = delete;

    // file: the name being moved (empty during a listing and the other steps); done and total
    // count the file's or the listing's bytes, total 0 when unknown.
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
    // Stores the local file under remoteName in the current folder (replacing one there). The
    // bytes go to the server under partName(remoteName), which is renamed to remoteName once
    // the server has them all, so that remoteName never holds part of a file. A server that
    // will not rename onto an existing file has that file deleted first.
    FtpResult put(const QString &localFile, const QString &remoteName);
    // The names (NLST) of the current folder that match pattern ('*' any run, '?' one
    // character, letter case ignored), in the server's order. Folders are listed too. A
    // listing of more than kMaxListedNames names or kMaxListingBytes bytes is given up
    // (ListingTooLong, names left empty); memory never holds more than that.
    FtpResult listNames(const QString &pattern, QList<FtpName> *names);
    // Fetches a file of the current folder into localPath. The bytes go to a new temporary
    // file beside it that replaces localPath only when the whole file has come; a symbolic
    // link at localPath is replaced itself, its target never written.
    FtpResult get(const FtpName &remote, const QString &localPath);
    void close();

    static bool matchesPattern(const QString &name, const QString &pattern);
    // The name an upload of remoteName travels under: "~" + remoteName + ".part", which a
    // pattern for finished files (such as "DDMO*.txt") does not match.
    static QString partName(const QString &remoteName);
    // The time a step may take for a file (or listing) of bytes bytes: never less than
    // the minimum, never overflowing.
    static qint64 deadlineMs(const FtpTimeouts &timeouts, qint64 bytes);

    static constexpr qsizetype kMaxListedNames = 100000;
    static constexpr qint64 kMaxListingBytes = 8 * 1024 * 1024;

    // The bounds every new client starts with; tests shorten them. nullopt restores the
    // defaults.
    static FtpTimeouts defaultTimeouts();
    static void setDefaultTimeoutsForTest(std::optional<FtpTimeouts> timeouts);

private:
    FtpResult putSftp(QFile &file, const QString &remoteName);

    struct Impl;
    std::unique_ptr<Impl> d;
};
