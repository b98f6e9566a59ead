#include "ftpclient.h"
#include "codepage.h"
#include "savefile.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>

#include <curl/curl.h>
#include <dlfcn.h>
#include <mutex>

namespace {
std::optional<FtpTimeouts> g_testTimeouts;

// libcurl and the two dozen libraries it brings are loaded at the first exchange, not at every
// start of the program, which mostly never talks to headquarters.
struct CurlLib
{
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_reset) easy_reset = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_perform) easy_perform = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;

    bool load()
    {
        void *h = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!h)
            return false;
        const auto sym = [h](auto &f, const char *name) {
            f = reinterpret_cast<std::remove_reference_t<decltype(f)>>(dlsym(h, name));
            return f != nullptr;
        };
        return sym(global_init, "curl_global_init") && sym(easy_init, "curl_easy_init")
            && sym(easy_reset, "curl_easy_reset") && sym(easy_setopt, "curl_easy_setopt")
            && sym(easy_perform, "curl_easy_perform") && sym(easy_strerror, "curl_easy_strerror")
            && sym(easy_cleanup, "curl_easy_cleanup");
    }
};

// Null when libcurl cannot be loaded: the client then reports that it could not initialise.
const CurlLib *curlLib()
{
    static const CurlLib *lib = [] {
        static CurlLib l;
        if (!l.load())
            return static_cast<const CurlLib *>(nullptr);
        l.global_init(CURL_GLOBAL_DEFAULT);
        return static_cast<const CurlLib *>(&l);
    }();
    return lib;
}

// Characters that would change the meaning of the URL the host is put into.
bool plainHost(const QString &host)
{
    if (host.isEmpty())
        return false;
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
    bool valid = false;
};

Endpoint parseHost(const QString &text)
{
    Endpoint ep;
    const QString t = text.trimmed();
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
    if (!port.isNull()) {
        bool ok = false;
        ep.port = port.toInt(&ok);
        if (!ok || ep.port < 1 || ep.port > 65535 || port.contains(u'+') || port.contains(u'-'))
            return ep;
    }
    ep.valid = true;
    return ep;
}

QString decodeName(const QByteArray &raw)
{
    const QString utf8 = QString::fromUtf8(raw);
    if (utf8.toUtf8() == raw)
        return utf8;
    return CodePage::fromLegacy(raw);
}
} // namespace

struct FtpClient::Impl
{
    CURL *curl = nullptr;
    Endpoint endpoint;
    QByteArray user, password;
    QString passwordText;
    FtpTimeouts timeouts;
    Progress progress;
    QString currentFile;
    // The current folder: absolute when it starts from "/", else from the login folder.
    bool absolute = false;
    QList<QByteArray> folder;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    QByteArray folderUrl(bool abs, const QList<QByteArray> &segments) const
    {
        QByteArray path;
        for (const QByteArray &segment : segments)
            path += (path.isEmpty() ? "" : "/") + segment.toPercentEncoding();
        // A leading encoded "/" makes curl send an absolute CWD.
        if (abs)
            path.prepend("%2F");
        QByteArray url = "ftp://" + endpoint.urlHost.toUtf8() + ':' + QByteArray::number(endpoint.port) + '/' + path;
        if (!path.isEmpty())
            url += '/';
        return url;
    }

    static int onProgress(void *self, curl_off_t total, curl_off_t done, curl_off_t upTotal, curl_off_t upDone)
    {
        auto *d = static_cast<Impl *>(self);
        if (d->progress) {
            if (upTotal > 0 || upDone > 0)
                d->progress(d->currentFile, upDone, upTotal);
            else
                d->progress(d->currentFile, done, total);
        }
        return 0;
    }

    // Every option a step needs, set afresh; the connection survives the reset.
    void prepare(const QByteArray &url)
    {
        const CurlLib &lib = *curlLib();
        lib.easy_reset(curl);
        lib.easy_setopt(curl, CURLOPT_URL, url.constData());
        lib.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
        lib.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        lib.easy_setopt(curl, CURLOPT_PROXY, "");
        if (!user.isEmpty()) {
            lib.easy_setopt(curl, CURLOPT_USERNAME, user.constData());
            lib.easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
        }
        lib.easy_setopt(curl, CURLOPT_FTPPORT, "-");
        lib.easy_setopt(curl, CURLOPT_FTP_USE_EPRT, 0L);
        lib.easy_setopt(curl, CURLOPT_FTP_USE_EPSV, 0L);
        lib.easy_setopt(curl, CURLOPT_TRANSFERTEXT, 0L);
        lib.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(timeouts.connectMs));
        lib.easy_setopt(curl, CURLOPT_ACCEPTTIMEOUT_MS, long(timeouts.acceptMs));
        lib.easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(qMax(1, (timeouts.responseMs + 999) / 1000)));
        lib.easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, timeouts.lowSpeedBytes);
        lib.easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, long(timeouts.lowSpeedSeconds));
        lib.easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
        lib.easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        lib.easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Impl::onProgress);
        lib.easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    }

    FtpResult failure(int code, const QString &text) const
    {
        QString error = text;
        if (!passwordText.isEmpty())
            error.replace(passwordText, QStringLiteral("***"));
        return {false, code, error};
    }

    FtpResult perform()
    {
        errorBuffer[0] = '\0';
        const CurlLib &lib = *curlLib();
        const CURLcode rc = lib.easy_perform(curl);
        if (rc == CURLE_OK)
            return {true, 0, QString()};
        QString text = QString::fromUtf8(lib.easy_strerror(rc));
        if (errorBuffer[0])
            text += QStringLiteral(": ") + QString::fromUtf8(errorBuffer);
        return failure(int(rc), text);
    }

    // Steps fail alike when there is no handle or the host text is unusable.
    std::optional<FtpResult> unusable() const
    {
        if (!curl)
            return failure(int(CURLE_FAILED_INIT), QStringLiteral("FTP client could not be initialised"));
        if (!endpoint.valid)
            return failure(int(CURLE_URL_MALFORMAT), QStringLiteral("no usable FTP host"));
        return std::nullopt;
    }
};

FtpClient::FtpClient(const QString &host, const QString &user, const QString &password)
    : d(std::make_unique<Impl>())
{
    if (const CurlLib *lib = curlLib())
        d->curl = lib->easy_init();
    d->endpoint = parseHost(host);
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
    d->timeouts = timeouts;
}

bool FtpClient::isValid() const
{
    return d->curl != nullptr;
}

FtpResult FtpClient::login()
{
    if (auto bad = d->unusable())
        return *bad;
    d->prepare(d->folderUrl(false, {}));
    curlLib()->easy_setopt(d->curl, CURLOPT_NOBODY, 1L);
    d->currentFile.clear();
    return d->perform();
}

FtpResult FtpClient::changeDir(const QString &dir)
{
    if (auto bad = d->unusable())
        return *bad;
    if (dir.isEmpty())
        return d->failure(int(CURLE_REMOTE_ACCESS_DENIED), QStringLiteral("no folder given"));
    bool abs = d->absolute;
    QList<QByteArray> segments = d->folder;
    if (dir.startsWith(u'/')) {
        abs = true;
        segments.clear();
    }
    for (const QString &part : dir.split(u'/', Qt::SkipEmptyParts))
        segments << part.toUtf8();
    d->prepare(d->folderUrl(abs, segments));
    curlLib()->easy_setopt(d->curl, CURLOPT_NOBODY, 1L);
    d->currentFile.clear();
    FtpResult r = d->perform();
    if (r.ok) {
        d->absolute = abs;
        d->folder = segments;
    }
    return r;
}

namespace {
size_t readFile(char *buffer, size_t size, size_t count, void *file)
{
    const qint64 n = static_cast<QFile *>(file)->read(buffer, qint64(size * count));
    return n < 0 ? CURL_READFUNC_ABORT : size_t(n);
}

size_t appendBytes(char *data, size_t size, size_t count, void *out)
{
    static_cast<QByteArray *>(out)->append(data, qsizetype(size * count));
    return size * count;
}

size_t writeFile(char *data, size_t size, size_t count, void *file)
{
    const qint64 n = static_cast<QSaveFile *>(file)->write(data, qint64(size * count));
    return n == qint64(size * count) ? size_t(n) : 0;
}
}

FtpResult FtpClient::put(const QString &localFile, const QString &remoteName)
{
    if (auto bad = d->unusable())
        return *bad;
    QFile file(localFile);
    if (!file.open(QIODevice::ReadOnly))
        return d->failure(int(CURLE_READ_ERROR), QStringLiteral("cannot read %1: %2").arg(localFile, file.errorString()));
    d->prepare(d->folderUrl(d->absolute, d->folder) + remoteName.toUtf8().toPercentEncoding());
    curlLib()->easy_setopt(d->curl, CURLOPT_UPLOAD, 1L);
    curlLib()->easy_setopt(d->curl, CURLOPT_READFUNCTION, &readFile);
    curlLib()->easy_setopt(d->curl, CURLOPT_READDATA, &file);
    curlLib()->easy_setopt(d->curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(file.size()));
    d->currentFile = remoteName;
    FtpResult r = d->perform();
    d->currentFile.clear();
    return r;
}

FtpResult FtpClient::listNames(const QString &pattern, QList<FtpName> *names)
{
    if (auto bad = d->unusable())
        return *bad;
    QByteArray listing;
    d->prepare(d->folderUrl(d->absolute, d->folder));
    curlLib()->easy_setopt(d->curl, CURLOPT_DIRLISTONLY, 1L);
    curlLib()->easy_setopt(d->curl, CURLOPT_WRITEFUNCTION, &appendBytes);
    curlLib()->easy_setopt(d->curl, CURLOPT_WRITEDATA, &listing);
    d->currentFile.clear();
    FtpResult r = d->perform();
    if (!r.ok)
        return r;
    for (QByteArray line : listing.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        const QString name = decodeName(line);
        if (matchesPattern(name, pattern))
            names->append({name, line});
    }
    return r;
}

FtpResult FtpClient::get(const FtpName &remote, const QString &localPath)
{
    if (auto bad = d->unusable())
        return *bad;
    QSaveFile file(localPath);
    if (!file.open(QIODevice::WriteOnly))
        return d->failure(int(CURLE_WRITE_ERROR), QStringLiteral("cannot write %1: %2").arg(localPath, file.errorString()));
    d->prepare(d->folderUrl(d->absolute, d->folder) + remote.raw.toPercentEncoding());
    curlLib()->easy_setopt(d->curl, CURLOPT_WRITEFUNCTION, &writeFile);
    curlLib()->easy_setopt(d->curl, CURLOPT_WRITEDATA, &file);
    d->currentFile = remote.name;
    FtpResult r = d->perform();
    d->currentFile.clear();
    if (!r.ok) {
        file.cancelWriting();
        return r;
    }
    if (!commitWhole(file))
        return d->failure(int(CURLE_WRITE_ERROR), QStringLiteral("cannot write %1: %2").arg(localPath, file.errorString()));
    return r;
}

void FtpClient::close()
{
    if (d->curl) {
        curlLib()->easy_cleanup(d->curl);
        d->curl = nullptr;
    }
}

bool FtpClient::matchesPattern(const QString &name, const QString &pattern)
{
    QString re;
    for (const QChar c : pattern) {
        if (c == u'*')
            re += QStringLiteral(".*");
        else if (c == u'?')
            re += u'.';
        else
            re += QRegularExpression::escape(QString(c));
    }
    const QRegularExpression rx(QRegularExpression::anchoredPattern(re),
                                QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return rx.match(name).hasMatch();
}

FtpTimeouts FtpClient::defaultTimeouts()
{
    return g_testTimeouts.value_or(FtpTimeouts{});
}

void FtpClient::setDefaultTimeoutsForTest(std::optional<FtpTimeouts> timeouts)
{
    g_testTimeouts = timeouts;
}
