/*
 * Talks to an FTP, FTPS or SFTP server through one libcurl handle, in blocking steps. Each step
 * checks unusable(), lets prepare() reset and refill the handle's options, adds its own and runs
 * perform(), which turns libcurl's code into an FtpResult. The handle lives across steps so that
 * its connection can be reused, while folder, login and timeouts stay in Impl and go into each
 * step anew. Uploads go to a part name and are renamed when stored; downloads go through a
 * ReplacingFile committed only after a complete transfer.
 */
#include "platform/codepage.h"
#include "platform/ftpclient.h"
#include "platform/replacingfile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryFile>

#include <cstdio>
#include <cstring>
#include <curl/curl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {
// While set, it replaces the built-in timeouts for clients made afterwards; one that exists
// already keeps the copy it took in its constructor.
std::optional<FtpTimeouts> g_testTimeouts;

// libcurl's global state, made once before the first handle.
void initCurl()
{
    // A local static is initialised once even when threads race to it, so each later client passes
    // straight through.
    [[maybe_unused]] static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
}

// Characters that would change the meaning of the URL the host is put into.
bool plainHost(const QString &host)
{
    if (host.isEmpty())
        return false;
    // Everything below 0x21 covers the space and the control characters. A colon passes, since an
    // IPv6 address needs it; parseHost has split off a port before asking.
    for (const QChar c : host)
        if (c.unicode() < 0x21 || c == u'/' || c == u'\\' || c == u'@' || c == u'?' || c == u'#' || c == u'%'
            || c == u'[' || c == u']' || c.unicode() == 0x7f)
            return false;
    return true;
}

struct Endpoint
{
    QString urlHost; // as written in the URL (IPv6 in brackets)
    int port = 21;
    bool sftp = false;
    bool tls = false;
    bool valid = false;
};

Endpoint parseHost(const QString &text)
{
    Endpoint ep;
    QString t = text.trimmed();
    const qsizetype schemeEnd = t.indexOf(u"://"_qs);
    if (schemeEnd >= 0) {
        const QString scheme = t.left(schemeEnd).toLower();
        if (scheme == u"sftp") {
            ep.sftp = true;
            ep.port = 22;
        } else if (scheme == u"ftps") {
            ep.tls = true;
        } else if (scheme != u"ftp") {
            return ep;
        }
        t = t.mid(schemeEnd + 3);
        // One closing slash is forgiven; a path after the host keeps its slash and is refused by
        // plainHost.
        if (t.endsWith(u'/'))
            t.chop(1);
    }
    QString host, port;
    if (t.startsWith(u'[')) {
        const qsizetype close = t.indexOf(u']');
        if (close < 0)
            return ep;
        host = t.mid(1, close - 1);
        const QString rest = t.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(u':'))
                return ep;
            port = rest.mid(1);
        }
        if (!plainHost(host))
            return ep;
        ep.urlHost = u'[' + host + u']';
    } else if (t.count(u':') == 1) {
        // One colon parts host and port. With more than one the text is a bare IPv6 address, which
        // can name no port unless it is bracketed.
        host = t.section(u':', 0, 0);
        port = t.section(u':', 1);
        if (!plainHost(host))
            return ep;
        ep.urlHost = host;
    } else if (t.count(u':') > 1) {
        if (!plainHost(t))
            return ep;
        ep.urlHost = u'[' + t + u']';
    } else {
        if (!plainHost(t))
            return ep;
        ep.urlHost = t;
    }
    // The port text is null when none was written, and the scheme's default then stands.
    if (!port.isNull()) {
        bool ok = false;
        ep.port = port.toInt(&ok);
        // toInt takes a sign, so "+21" would pass the range test without the last two checks.
        if (!ok || ep.port < 1 || ep.port > 65535 || port.contains(u'+') || port.contains(u'-'))
            return ep;
    }
    ep.valid = true;
    return ep;
}

// Bytes that are not UTF-8 decode to replacement characters, which do not encode back to the same
// bytes. A lone 0xE9 comes back as EF BF BD, so the compare fails and the name is read as legacy
// text.
QString decodeName(const QByteArray &raw)
{
    const QString utf8 = QString::fromUtf8(raw);
    if (utf8.toUtf8() == raw)
        return utf8;
    return CodePage::fromLegacy(raw);
}

// '*' any run, '?' one character, letter case ignored.
QRegularExpression patternExpression(const QString &pattern)
{
    // Built character by character, with the others escaped: "sale*.tx?" becomes "sale.*\.tx." and
    // matches "SALE01.TXT".
    QString re;
    for (const QChar c : pattern) {
        if (c == u'*')
            re += QStringLiteral(".*");
        else if (c == u'?')
            re += u'.';
        else
            re += QRegularExpression::escape(QString(c));
    }
    // Anchored, so the whole name has to match and not just a part of it.
    return QRegularExpression(QRegularExpression::anchoredPattern(re), QRegularExpression::CaseInsensitiveOption
                                                                           | QRegularExpression::DotMatchesEverythingOption);
}

// FTP commands for one step, freed with it.
class Commands
{
public:
    // curl_slist_append copies each line, so the byte arrays may go afterwards. curl_easy_setopt
    // does not copy the list, so the object has to outlive the perform() that uses it.
    explicit Commands(const QList<QByteArray> &lines)
    {
        for (const QByteArray &line : lines)
            m_list = curl_slist_append(m_list, line.constData());
    }
    ~Commands() { curl_slist_free_all(m_list); }
    // A copy would free the same list twice.
    Commands(const Commands &) = delete;
    Commands &operator=(const Commands &) = delete;
    curl_slist *list() const { return m_list; }

private:
    curl_slist *m_list = nullptr;
};

// The names of a listing as they come, line by line: only the matching ones are kept, and
// the listing is given up once it is longer than any real folder's.
struct ListingReader
{
    QRegularExpression pattern;
    // Not owned: listNames points it at a local list, so a failed listing adds nothing to the
    // caller's.
    QList<FtpName> *names = nullptr;
    QByteArray partial; // the line not yet ended
    qint64 bytes = 0;
    // Counts every non-empty line, matching or not, so the limit also holds when the pattern drops
    // most names.
    qsizetype count = 0;
    // Tells a listing given up here from another write error, as libcurl reports both with the
    // same code.
    bool tooLong = false;
    bool skipDots = false;

    // Takes one line without its '\n'; a '\r' left by a CRLF ending is cut off first.
    void take(QByteArray line)
    {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            return;
        ++count;
        // SFTP lists the folder itself and its parent.
        if (skipDots && (line == "." || line == ".."))
            return;
        const QString name = decodeName(line);
        // The pattern sees the decoded name, but the raw bytes are kept beside it: get() has to
        // ask for the name exactly as the server wrote it.
        if (pattern.match(name).hasMatch())
            names->append({name, line});
    }

    // The data arrives in pieces that may cut a line anywhere. "a.txt\r\nb.t" followed by "xt\r\n"
    // gives "a.txt", then "b.txt", the "b.t" waiting in partial meanwhile. A last line without a
    // newline stays there for listNames to take.
    bool feed(const char *data, qsizetype size)
    {
        bytes += size;
        if (bytes > FtpClient::kMaxListingBytes) {
            tooLong = true;
            return false;
        }
        const char *end = data + size;
        for (const char *p = data; p < end;) {
            // The data has no closing zero, so the search is bounded by what is left of the piece.
            const char *nl = static_cast<const char *>(memchr(p, '\n', size_t(end - p)));
            if (!nl) {
                partial.append(p, end - p);
                break;
            }
            partial.append(p, nl - p);
            // Empties partial before the next line begins to fill it.
            take(std::exchange(partial, QByteArray()));
            p = nl + 1;
            if (count > FtpClient::kMaxListedNames) {
                tooLong = true;
                return false;
            }
        }
        return true;
    }
};

// libcurl stops the transfer with CURLE_WRITE_ERROR when fewer bytes are reported than it gave, so
// 0 ends an overlong listing at once.
size_t readListing(char *data, size_t size, size_t count, void *reader)
{
    return static_cast<ListingReader *>(reader)->feed(data, qsizetype(size * count)) ? size * count : 0;
}

// libcurl 7.87 and 7.88 lose the data connection of active mode once it carries TLS.
bool activeTlsBroken()
{
    const curl_version_info_data *info = curl_version_info(CURLVERSION_NOW);
    // version_num holds major, minor and patch in one byte each: 0x57 is 87, so the range runs
    // from 7.87.0 up to, but not including, 8.0.0.
    return info && info->version_num >= 0x075700 && info->version_num < 0x080000;
}

// A path for an SFTP quote command: quoted, so that spaces and quotes stay in the name.
QByteArray quotedPath(const QByteArray &path)
{
    // The name a"b\c comes out as "a\"b\\c", outer quotes included.
    QByteArray out = "\"";
    for (const char c : path) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '"';
}

// Ends a transfer at its first data and notes that some came. The caller reads the resulting write
// error together with the flag as "the folder opened".
size_t refuseData(char *, size_t, size_t, void *seen)
{
    *static_cast<bool *>(seen) = true;
    return 0;
}
} // namespace

// The state one client keeps between steps. The libcurl callbacks get a pointer to it, so it stays
// at one address behind the unique_ptr. timedOut, hostKeyMatch, sentProt and errorBuffer belong to
// a single step and are cleared by perform().
struct FtpClient::Impl
{
    CURL *curl = nullptr;
    Endpoint endpoint;
    FtpSecurity security;
    bool tls = false;
    bool passive = false;
    QByteArray caFile, knownHosts, keyFile, publicKeyFile;
    int hostKeyMatch = -1; // the last host key check's curl_khmatch, -1 before one
    bool sentProt = false; // PROT went out: a refusal after it is a downgrade
    QByteArray user, password;
    // The password as text, kept beside the encoded one so that failure() can mask it in messages.
    QString passwordText;
    FtpTimeouts timeouts;
    Progress progress;
    // The name handed to the progress callback; empty during steps that move no file.
    QString currentFile;
    QElapsedTimer started;   // since the step began
    // Set by onProgress when it ends the step itself, which libcurl reports only as an abort by a
    // callback.
    bool timedOut = false;
    // The current folder: absolute when it starts from "/", else from the login folder.
    bool absolute = false;
    // Plain UTF-8 segments: folderUrl percent-encodes them for a URL, sftpPath quotes them for a
    // command.
    QList<QByteArray> folder;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    QByteArray folderUrl(bool abs, const QList<QByteArray> &segments) const
    {
        QByteArray path;
        for (const QByteArray &segment : segments)
            path += (path.isEmpty() ? "" : "/") + segment.toPercentEncoding();
        // A leading encoded "/" makes curl send an absolute CWD; an SFTP path is absolute
        // unless it starts from the login folder, "~".
        if (abs && !endpoint.sftp)
            path.prepend("%2F");
        if (endpoint.sftp)
            path.prepend(abs ? "" : (path.isEmpty() ? "~" : "~/"));
        QByteArray url = (endpoint.sftp ? "sftp://" : "ftp://") + endpoint.urlHost.toUtf8() + ':' + QByteArray::number(endpoint.port) + '/' + path;
        // The closing slash makes libcurl take the last segment as a folder, and lets callers
        // append a file name directly.
        if (!path.isEmpty())
            url += '/';
        return url;
    }

    // The path an SFTP quote command names name of the current folder by.
    QByteArray sftpPath(const QByteArray &name) const
    {
        // Quote commands take plain paths, not URLs, so nothing is percent-encoded and there is no
        // "~": a relative path starts from the login folder by itself.
        QByteArray path = absolute ? "/" : "";
        for (const QByteArray &segment : folder)
            path += segment + '/';
        return quotedPath(path + name);
    }

    // Only a key that matches a known host's line passes; a missing or a changed one is
    // refused, never added to the file.
    static int onHostKey(CURL *, const curl_khkey *, const curl_khkey *, curl_khmatch match, void *self)
    {
        // Kept for stopFor, as libcurl's result code alone does not tell a missing key from a
        // changed one.
        static_cast<Impl *>(self)->hostKeyMatch = int(match);
        return match == CURLKHMATCH_OK ? CURLKHSTAT_FINE : CURLKHSTAT_REJECT;
    }

    // Notes whether PROT went out; nothing else of the dialogue (the password among it) is kept.
    static int onDebug(CURL *, curl_infotype type, char *data, size_t size, void *self)
    {
        // Commands sent to the server come as CURLINFO_HEADER_OUT. The data is not
        // zero-terminated, so its size is checked before the compare.
        if (type == CURLINFO_HEADER_OUT && size >= 5 && memcmp(data, "PROT ", 5) == 0)
            static_cast<Impl *>(self)->sentProt = true;
        return 0;
    }

    // Also ends the step at its deadline, which grows with the bytes that have moved, not with
    // a size the server announces: a line that keeps a few bytes moving would otherwise never
    // trip the low-speed bound.
    static int onProgress(void *self, curl_off_t total, curl_off_t done, curl_off_t upTotal, curl_off_t upDone)
    {
        auto *d = static_cast<Impl *>(self);
        // libcurl passes both directions at once; the upload figures are above zero only when
        // something is being sent.
        const bool up = upTotal > 0 || upDone > 0;
        const qint64 t = up ? upTotal : total;
        const qint64 n = up ? upDone : done;
        if (d->progress)
            d->progress(d->currentFile, n, t);
        if (d->started.elapsed() > FtpClient::deadlineMs(d->timeouts, n)) {
            // The flag has to be set before the non-zero return that makes libcurl abort, as
            // perform() looks at it to report a timeout.
            d->timedOut = true;
            return 1;
        }
        return 0;
    }

    // Every option a step needs, set afresh; the connection survives the reset. bytes: the
    // step's file size when known now (0 for the steps that move none), -1 when not.
    void prepare(const QByteArray &url, qint64 bytes = 0)
    {
        // Without the reset an option of the last step would leak into this one, such as an
        // upload's rename list, whose Commands object is already gone. Callers therefore add their
        // own options after prepare(), never before.
        curl_easy_reset(curl);
        // libcurl copies string options, so a temporary URL will do.
        curl_easy_setopt(curl, CURLOPT_URL, url.constData());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, endpoint.sftp ? "sftp" : "ftp");
        // Keeps libcurl from using signals for its timeouts, which would disturb a program with
        // several threads.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_PROXY, "");
        // With no user name libcurl uses its own default login, which is anonymous on FTP.
        if (!user.isEmpty()) {
            curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
            curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
        }
        if (endpoint.sftp) {
            curl_easy_setopt(curl, CURLOPT_SSH_KNOWNHOSTS, knownHosts.constData());
            curl_easy_setopt(curl, CURLOPT_SSH_KEYFUNCTION, &Impl::onHostKey);
            curl_easy_setopt(curl, CURLOPT_SSH_KEYDATA, this);
            long auth = CURLSSH_AUTH_PASSWORD | CURLSSH_AUTH_KEYBOARD;
            if (!keyFile.isEmpty()) {
                // With a key file, the password methods stay on offer only when there is a
                // password to try.
                auth = CURLSSH_AUTH_PUBLICKEY | (password.isEmpty() ? 0 : auth);
                curl_easy_setopt(curl, CURLOPT_SSH_PRIVATE_KEYFILE, keyFile.constData());
                curl_easy_setopt(curl, CURLOPT_SSH_PUBLIC_KEYFILE, publicKeyFile.constData());
            }
            curl_easy_setopt(curl, CURLOPT_SSH_AUTH_TYPES, auth);
        } else {
            if (passive) {
                curl_easy_setopt(curl, CURLOPT_FTPPORT, static_cast<const char *>(nullptr));
            } else {
                // Active mode: "-" offers the server this end's own address on the control
                // connection, and with EPRT off libcurl sends the older PORT command.
                curl_easy_setopt(curl, CURLOPT_FTPPORT, "-");
                curl_easy_setopt(curl, CURLOPT_FTP_USE_EPRT, 0L);
                curl_easy_setopt(curl, CURLOPT_FTP_USE_EPSV, 0L);
            }
            // Binary transfer, so that line ends are not rewritten on the way.
            curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, 0L);
        }
        if (tls) {
            // CURLUSESSL_ALL fails the step unless both the control and the data connection get
            // TLS; a weaker level would carry on in clear text.
            curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
            curl_easy_setopt(curl, CURLOPT_FTPSSLAUTH, long(CURLFTPAUTH_TLS));
            // Sets the lowest version accepted; newer ones are still negotiated.
            curl_easy_setopt(curl, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
            curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
            // The value 2 makes libcurl check that the certificate names this host.
            curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
            if (!caFile.isEmpty())
                curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.constData());
            curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, &Impl::onDebug);
            curl_easy_setopt(curl, CURLOPT_DEBUGDATA, this);
            // libcurl calls the debug function only in verbose mode; with that function set,
            // nothing is printed to stderr.
            curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
        }
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(timeouts.connectMs));
        curl_easy_setopt(curl, CURLOPT_ACCEPTTIMEOUT_MS, long(timeouts.acceptMs));
        // This option counts in seconds, so milliseconds are rounded up: 1500 gives 2, and
        // anything below 1000 gives 1.
        curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(qMax(1, (timeouts.responseMs + 999) / 1000)));
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, timeouts.lowSpeedBytes);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, long(timeouts.lowSpeedSeconds));
        // A second bound beside the progress callback's, a little later, should libcurl call
        // nothing back; only where the size is known before the step.
        const qint64 limit = FtpClient::deadlineMs(timeouts, qMax<qint64>(bytes, 0));
        // A limit of 60000 ms gives 60000 + 6000 + 1000 = 67000 ms, so the progress callback
        // normally acts first. The compare keeps that sum within a long. With bytes at -1 no total
        // time is set, as a large file could rightly need more.
        if (bytes >= 0 && limit < std::numeric_limits<long>::max() / 2)
            curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(limit + limit / 10 + 1000));
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
        // Progress callbacks are off by default; without this the deadline in onProgress would
        // never be checked.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Impl::onProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    }

    // Builds a failed result with the password masked wherever it occurs in the text. An empty
    // password is left out, as replacing an empty string would put stars between the characters.
    FtpResult failure(int code, const QString &text, FtpStop stop = FtpStop::Failed) const
    {
        QString error = text;
        if (!passwordText.isEmpty())
            error.replace(passwordText, QStringLiteral("***"));
        return {false, code, error, stop};
    }

    // Runs the step that prepare() and its caller have set up, and blocks until it ends.
    FtpResult perform()
    {
        // libcurl may fail without writing a message, and the last step's text would then be shown
        // for this one.
        errorBuffer[0] = '\0';
        timedOut = false;
        hostKeyMatch = -1;
        sentProt = false;
        started.start();
        const CURLcode rc = curl_easy_perform(curl);
        if (rc == CURLE_OK)
            return {true, 0, QString()};
        // Asked before the libcurl code, which in this case says only that a callback aborted.
        if (timedOut)
            return failure(int(CURLE_OPERATION_TIMEDOUT),
                           QStringLiteral("step took longer than its deadline (%1 ms)").arg(started.elapsed()),
                           FtpStop::TimedOut);
        QString text = QString::fromUtf8(curl_easy_strerror(rc));
        if (errorBuffer[0])
            text += QStringLiteral(": ") + QString::fromUtf8(errorBuffer);
        return failure(int(rc), text, stopFor(rc));
    }

    // Sorts a failure by its cause, the host key first: a refused key ends the step with a code
    // that does not say why.
    FtpStop stopFor(CURLcode rc) const
    {
        if (endpoint.sftp && hostKeyMatch == int(CURLKHMATCH_MISMATCH))
            return FtpStop::HostKeyChanged;
        if (endpoint.sftp && hostKeyMatch == int(CURLKHMATCH_MISSING))
            return FtpStop::HostKeyUnknown;
        if (tls) {
            switch (rc) {
            case CURLE_USE_SSL_FAILED:
                // PROT is sent only after the TLS handshake. A refusal before it means the server
                // offers no TLS; one after it would leave the data connection in the clear.
                return sentProt ? FtpStop::TlsDowngrade : FtpStop::TlsRefused;
            case CURLE_SSL_CONNECT_ERROR:
                return FtpStop::TlsDowngrade;
            case CURLE_PEER_FAILED_VERIFICATION:
            case CURLE_SSL_CACERT_BADFILE:
            case CURLE_SSL_ISSUER_ERROR:
            case CURLE_SSL_INVALIDCERTSTATUS:
            case CURLE_SSL_CRL_BADFILE:
                return FtpStop::CertificateRejected;
            default:
                break;
            }
        }
        return rc == CURLE_OPERATION_TIMEDOUT ? FtpStop::TimedOut : FtpStop::Failed;
    }

    // Steps fail alike when there is no handle or the host text is unusable.
    std::optional<FtpResult> unusable() const
    {
        // close() leaves the handle null, so a step called after it fails here instead of passing
        // null to libcurl.
        if (!curl)
            return failure(int(CURLE_FAILED_INIT), QStringLiteral("FTP client could not be initialised"));
        if (!endpoint.valid)
            return failure(int(CURLE_URL_MALFORMAT), QStringLiteral("no usable FTP host"));
        return std::nullopt;
    }
};

// Connects to nothing: a bad host text or a missing handle shows only in the first step's result.
FtpClient::FtpClient(const QString &host, const QString &user, const QString &password,
                     const FtpSecurity &security)
    : d(std::make_unique<Impl>())
{
    // Has to come before curl_easy_init, which relies on the global state.
    initCurl();
    d->curl = curl_easy_init();
    d->endpoint = parseHost(host);
    d->security = security;
    // TLS settings do not apply to SFTP, which SSH encrypts itself, so requireTls changes nothing
    // there.
    d->tls = !d->endpoint.sftp && (d->endpoint.tls || security.requireTls);
    // Passive mode is forced, whatever was asked for, where this libcurl cannot do active mode
    // with TLS.
    d->passive = security.passive || (d->tls && d->curl && activeTlsBroken());
    d->caFile = QFile::encodeName(security.caFile);
    d->knownHosts = QFile::encodeName(security.knownHosts.isEmpty() ? QDir::homePath() + u"/.ssh/known_hosts"_qs
                                                                     : security.knownHosts);
    d->keyFile = QFile::encodeName(security.keyFile);
    // libcurl has libssh2 derive the public key when given none.
    if (!security.keyFile.isEmpty() && QFile::exists(security.keyFile + u".pub"_qs))
        d->publicKeyFile = QFile::encodeName(security.keyFile + u".pub"_qs);
    else
        d->publicKeyFile = "";
    d->user = user.toUtf8();
    d->password = password.toUtf8();
    d->passwordText = password;
    d->timeouts = defaultTimeouts();
}

FtpClient::~FtpClient()
{
    close();
}

void FtpClient::setProgress(Progress progress)
{
    d->progress = std::move(progress);
}

void FtpClient::setTimeouts(const FtpTimeouts &timeouts)
{
    // Takes effect for steps begun after this call, since prepare() copies most of the values into
    // the handle.
    d->timeouts = timeouts;
}

bool FtpClient::isValid() const
{
    return d->curl != nullptr;
}

// Connects and logs in without moving data. It opens the login folder whatever the current one is,
// and leaves the current one unchanged.
FtpResult FtpClient::login()
{
    if (auto bad = d->unusable())
        return *bad;
    d->prepare(d->folderUrl(false, {}));
    // No transfer: libcurl stops once it has connected, logged in and entered the folder.
    curl_easy_setopt(d->curl, CURLOPT_NOBODY, 1L);
    d->currentFile.clear();
    return d->perform();
}

FtpResult FtpClient::changeDir(const QString &dir)
{
    if (auto bad = d->unusable())
        return *bad;
    if (dir.isEmpty())
        return d->failure(int(CURLE_REMOTE_ACCESS_DENIED), QStringLiteral("no folder given"));
    // Works on copies, so a refused folder leaves the current one as it was. From "in", "out/x"
    // leads to "in/out/x", while "/out" starts again from the root.
    bool abs = d->absolute;
    QList<QByteArray> segments = d->folder;
    if (dir.startsWith(u'/')) {
        abs = true;
        segments.clear();
    }
    for (const QString &part : dir.split(u'/', Qt::SkipEmptyParts))
        segments << part.toUtf8();
    d->prepare(d->folderUrl(abs, segments));
    d->currentFile.clear();
    FtpResult r;
    if (d->endpoint.sftp) {
        // SFTP has no current folder: the folder is entered when it opens for a listing, whose
        // first names end the probe.
        bool listed = false;
        curl_easy_setopt(d->curl, CURLOPT_DIRLISTONLY, 1L);
        curl_easy_setopt(d->curl, CURLOPT_WRITEFUNCTION, &refuseData);
        curl_easy_setopt(d->curl, CURLOPT_WRITEDATA, &listed);
        r = d->perform();
        // The write error is of refuseData's making and means the folder opened. Without the flag
        // it stays a failure.
        if (listed && r.code == int(CURLE_WRITE_ERROR))
            r = {true, 0, QString()};
    } else {
        curl_easy_setopt(d->curl, CURLOPT_NOBODY, 1L);
        r = d->perform();
    }
    if (r.ok) {
        d->absolute = abs;
        d->folder = segments;
    }
    return r;
}

namespace {
size_t readFile(char *buffer, size_t size, size_t count, void *file)
{
    // A read error has to abort: returning 0 would mean the end of the file and let a short upload
    // pass as ended. The size given is what libcurl asks for at most.
    const qint64 n = static_cast<QFile *>(file)->read(buffer, qint64(size * count));
    return n < 0 ? CURL_READFUNC_ABORT : size_t(n);
}

// Swallows data that libcurl would otherwise print to standard output.
size_t discardData(char *, size_t size, size_t count, void *)
{
    return size * count;
}

size_t writeFile(char *data, size_t size, size_t count, void *file)
{
    // A short write, as on a full disk, returns 0 and so fails the transfer before get() reaches
    // commit().
    const qint64 n = static_cast<ReplacingFile *>(file)->write(data, qint64(size * count));
    return n == qint64(size * count) ? size_t(n) : 0;
}
}

// Uploads under the part name, then renames, so that the final name never shows a half-sent file.
// Only a failed rename leads on to the second part, which moves an earlier file out of the way.
FtpResult FtpClient::put(const QString &localFile, const QString &remoteName)
{
    if (auto bad = d->unusable())
        return *bad;
    // A line break would end the RNFR or RNTO command early and make the rest of the name a
    // command of its own.
    if (remoteName.contains(u'\r') || remoteName.contains(u'\n'))
        return d->failure(int(CURLE_URL_MALFORMAT), QStringLiteral("no usable remote name"));
    QFile file(localFile);
    if (!file.open(QIODevice::ReadOnly))
        return d->failure(int(CURLE_READ_ERROR), QStringLiteral("cannot read %1: %2").arg(localFile, file.errorString()));
    const QByteArray part = partName(remoteName).toUtf8();
    const QByteArray whole = remoteName.toUtf8();
    const QByteArray folder = d->folderUrl(d->absolute, d->folder);
    // The file goes over opened and still at its start.
    if (d->endpoint.sftp)
        return putSftp(file, remoteName);
    // The rename follows the stored file's last reply on the same connection and folder.
    const Commands rename({"RNFR " + part, "RNTO " + whole});
    d->prepare(folder + part.toPercentEncoding(), file.size());
    curl_easy_setopt(d->curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(d->curl, CURLOPT_READFUNCTION, &readFile);
    curl_easy_setopt(d->curl, CURLOPT_READDATA, &file);
    curl_easy_setopt(d->curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(file.size()));
    // libcurl sends these only after the transfer has succeeded, so a broken upload never takes
    // the final name.
    curl_easy_setopt(d->curl, CURLOPT_POSTQUOTE, rename.list());
    d->currentFile = remoteName;
    FtpResult r = d->perform();
    d->currentFile.clear();
    // This code means the data went through but a command after it was refused; any other result
    // is returned as it is.
    if (r.code == int(CURLE_QUOTE_ERROR)) {
        // Stored whole but not renamed, as on a server that renames onto no existing file: the
        // earlier file steps aside and is deleted only once the new one has its name, and is
        // put back should that rename fail too. A server that renames nothing keeps it as it was.
        const QByteArray aside = ('~' + remoteName + u".old"_qs).toUtf8();
        // Sends commands in the current folder without a transfer, stopping at the first one
        // refused. A leading "*" tells libcurl to go on when that command fails, as when there is
        // no old file to delete. The list lives until perform() has returned.
        const auto quote = [&](const QList<QByteArray> &lines) {
            const Commands commands(lines);
            d->prepare(folder);
            curl_easy_setopt(d->curl, CURLOPT_NOBODY, 1L);
            curl_easy_setopt(d->curl, CURLOPT_POSTQUOTE, commands.list());
            return d->perform();
        };
        // SIZE answers for a file only: a folder of that name is never moved aside.
        if (quote({"*DELE " + aside, "TYPE I", "SIZE " + whole, "RNFR " + whole, "RNTO " + aside}).ok) {
            // For "a.txt" the earlier file is now "~a.txt.old", and "~a.txt.part" takes its name.
            const FtpResult renamed = quote({"RNFR " + part, "RNTO " + whole});
            if (renamed.ok)
                quote({"*DELE " + aside});
            else
                quote({"RNFR " + aside, "RNTO " + whole});
            // The result is now the second rename's, not that of putting the old file back. Had
            // the move aside failed, the first error would stand.
            r = renamed;
        }
        if (!r.ok)
            quote({"*DELE " + part});
    }
    return r;
}

// As put() over FTP, with SFTP's commands; whether the name in the way is a folder shows by
// whether it opens as one.
FtpResult FtpClient::putSftp(QFile &file, const QString &remoteName)
{
    const QByteArray part = partName(remoteName).toUtf8();
    const QByteArray whole = remoteName.toUtf8();
    const QByteArray aside = ('~' + remoteName + u".old"_qs).toUtf8();
    const QByteArray folder = d->folderUrl(d->absolute, d->folder);
    const auto rename = [&](const QByteArray &from, const QByteArray &to) {
        // Both names carry the folder's path, as SFTP has no current folder: in "in" this gives
        // rename "in/~a.txt.part" "in/a.txt".
        return "rename " + d->sftpPath(from) + ' ' + d->sftpPath(to);
    };
    const Commands renameWhole({rename(part, whole)});
    d->prepare(folder + part.toPercentEncoding(), file.size());
    curl_easy_setopt(d->curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(d->curl, CURLOPT_READFUNCTION, &readFile);
    curl_easy_setopt(d->curl, CURLOPT_READDATA, &file);
    curl_easy_setopt(d->curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(file.size()));
    curl_easy_setopt(d->curl, CURLOPT_POSTQUOTE, renameWhole.list());
    d->currentFile = remoteName;
    FtpResult r = d->perform();
    d->currentFile.clear();
    // Returns both a success and a failed transfer; only a refused rename goes on below.
    if (r.code != int(CURLE_QUOTE_ERROR))
        return r;
    const auto quote = [&](const QList<QByteArray> &lines) {
        const Commands commands(lines);
        d->prepare(folder);
        curl_easy_setopt(d->curl, CURLOPT_NOBODY, 1L);
        curl_easy_setopt(d->curl, CURLOPT_WRITEFUNCTION, &discardData);
        // CURLOPT_QUOTE runs the commands before the step's transfer, where put() sends its own
        // after it.
        curl_easy_setopt(d->curl, CURLOPT_QUOTE, commands.list());
        return d->perform();
    };
    bool folderThere = false;
    // The closing slash makes libcurl open the name as a folder, which fails for a file.
    d->prepare(folder + whole.toPercentEncoding() + '/');
    curl_easy_setopt(d->curl, CURLOPT_DIRLISTONLY, 1L);
    curl_easy_setopt(d->curl, CURLOPT_WRITEFUNCTION, &refuseData);
    curl_easy_setopt(d->curl, CURLOPT_WRITEDATA, &folderThere);
    // The step runs before the flag is read. A listing with data ends in an error but has set the
    // flag; one without data ends well and leaves it false, so either counts.
    folderThere = d->perform().ok || folderThere;
    if (!folderThere && quote({"*rm " + d->sftpPath(aside), rename(whole, aside)}).ok) {
        const FtpResult renamed = quote({rename(part, whole)});
        if (renamed.ok)
            quote({"*rm " + d->sftpPath(aside)});
        else
            quote({rename(aside, whole)});
        // As in put(), the outcome of the second rename decides, whatever the clean-up steps gave.
        r = renamed;
    }
    if (!r.ok)
        quote({"*rm " + d->sftpPath(part)});
    return r;
}

// Adds the matching names to those already in the caller's list, and only once the whole listing
// has come.
FtpResult FtpClient::listNames(const QString &pattern, QList<FtpName> *names)
{
    if (auto bad = d->unusable())
        return *bad;
    ListingReader reader;
    reader.pattern = patternExpression(pattern);
    reader.skipDots = d->endpoint.sftp;
    QList<FtpName> found;
    reader.names = &found;
    // The length of a listing is not known beforehand, hence -1; the deadline then grows with the
    // bytes received.
    d->prepare(d->folderUrl(d->absolute, d->folder), -1);
    curl_easy_setopt(d->curl, CURLOPT_DIRLISTONLY, 1L);
    curl_easy_setopt(d->curl, CURLOPT_WRITEFUNCTION, &readListing);
    curl_easy_setopt(d->curl, CURLOPT_WRITEDATA, &reader);
    d->currentFile.clear();
    FtpResult r = d->perform();
    // Looked at before the result, which for a listing given up shows only a plain write error.
    if (reader.tooLong)
        return d->failure(int(CURLE_WRITE_ERROR),
                          QStringLiteral("listing longer than %1 names or %2 bytes").arg(kMaxListedNames).arg(kMaxListingBytes),
                          FtpStop::ListingTooLong);
    if (!r.ok)
        return r;
    // A server may leave out the newline after the last name.
    if (!reader.partial.isEmpty())
        reader.take(reader.partial);
    *names += found;
    return r;
}

FtpResult FtpClient::get(const FtpName &remote, const QString &localPath)
{
    if (auto bad = d->unusable())
        return *bad;
    ReplacingFile file(localPath);
    if (!file.open())
        return d->failure(int(CURLE_WRITE_ERROR), QStringLiteral("cannot write %1: %2").arg(localPath, file.errorString()));
    // Encodes the listing's raw bytes, so the server gets back its own spelling even where the
    // name is not UTF-8.
    d->prepare(d->folderUrl(d->absolute, d->folder) + remote.raw.toPercentEncoding(), -1);
    curl_easy_setopt(d->curl, CURLOPT_WRITEFUNCTION, &writeFile);
    curl_easy_setopt(d->curl, CURLOPT_WRITEDATA, &file);
    d->currentFile = remote.name;
    FtpResult r = d->perform();
    d->currentFile.clear();
    // Returns without commit(), so an incomplete download is never made the final file.
    if (!r.ok)
        return r;
    if (!file.commit())
        return d->failure(int(CURLE_WRITE_ERROR), QStringLiteral("cannot write %1: %2").arg(localPath, file.errorString()));
    return r;
}

void FtpClient::close()
{
    // A second call does nothing, so the destructor may follow an explicit close().
    if (d->curl) {
        curl_easy_cleanup(d->curl);
        d->curl = nullptr;
    }
}

bool FtpClient::matchesPattern(const QString &name, const QString &pattern)
{
    // The same expression as in listNames, so a name matched here is matched there too.
    return patternExpression(pattern).match(name).hasMatch();
}

FtpTimeouts FtpClient::defaultTimeouts()
{
    return g_testTimeouts.value_or(FtpTimeouts{});
}

QString FtpClient::partName(const QString &remoteName)
{
    // "a.txt" becomes "~a.txt.part". put() and putSftp() both build the name here, so upload and
    // rename agree.
    return u'~' + remoteName + u".part"_qs;
}

// The minimum plus the time the bytes take at the lowest accepted rate. With a minimum of 60000 ms
// and 1000 bytes a second, 2500 bytes give 60000 + 2000 + 500 = 62500 ms.
qint64 FtpClient::deadlineMs(const FtpTimeouts &timeouts, qint64 bytes)
{
    const qint64 minimum = qMax(timeouts.deadlineMinMs, 0);
    // A rate of zero or less turns the growth off, and is caught here before it could divide.
    if (timeouts.deadlineBytesPerSecond <= 0 || bytes <= 0)
        return minimum;
    // Whole seconds. The remainder is added apart below, since bytes * 1000 could overflow for a
    // huge count.
    const qint64 perByte = bytes / timeouts.deadlineBytesPerSecond;
    constexpr qint64 most = std::numeric_limits<qint64>::max() / 2;
    // Capped at half the range, so that a caller can still add to the result.
    if (perByte >= most / 1000)
        return most;
    return minimum + perByte * 1000 + (bytes % timeouts.deadlineBytesPerSecond) * 1000 / timeouts.deadlineBytesPerSecond;
}

void FtpClient::setDefaultTimeoutsForTest(std::optional<FtpTimeouts> timeouts)
{
    // An empty optional brings the built-in timeouts back.
    g_testTimeouts = timeouts;
}
