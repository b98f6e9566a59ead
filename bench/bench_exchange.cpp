// The headquarters exchange's fetch of a 100,000-line delivery file (1,000 stores x 100
// materials, Big5, about 6 MB) over FTP, FTPS and SFTP from the test servers on loopback,
// against the curl command fetching the same file from the same server in the same mode (its
// account in a config file, never an argument). Prints both times and the ratio (medians of
// several runs). Not a test.
#include "hqexchange/zmftp.h"
#include "platform/codepage.h"
#include "platform/ftpclient.h"
#include "platform/settingsstore.h"
#include "station/station.h"
#include "support/ftpserver.h"
#include "support/sftpserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Times ZMFTPGet against a curl process on each of the three servers in turn. One generated file
// is written into the server's own folder, and the account, host and key settings are saved. Then
// both clients fetch that file in alternating runs. After the last run both local copies are
// compared with the generated bytes, so no times are printed for a transport whose copy differs.
// Everything saved or fetched on the client side lives under one temporary folder.
constexpr int kStores = 1000;
constexpr int kMaterials = 100;
constexpr int kRuns = 7;

// Takes the list by value because it sorts it. With kRuns at 7 the result is the fourth smallest
// time, so one slow run does not move it. The division by 1e6 turns nanoseconds into milliseconds.
double medianMs(QList<qint64> ns)
{
    std::sort(ns.begin(), ns.end());
    return ns[ns.size() / 2] / 1e6;
}

// A failed fetch ends the whole program, so the time of a broken run never enters a median.
qint64 timed(const std::function<bool()> &f)
{
    QElapsedTimer t;
    t.start();
    if (!f()) {
        std::fprintf(stderr, "bench_exchange: a fetch failed\n");
        std::exit(1);
    }
    return t.nsecsElapsed();
}

// Each arg call fills the lowest place marker left, and %2 stands twice, so the number and the
// name share the padded material index. Store 7 with material 20 gives 'S0007', 'M00020' and
// quantity 20 % 17 + 1 = 4.
QByteArray deliveryFile()
{
    QString text = QStringLiteral("StoreID,OrderDate,MatNo,MatName,Qty,Remark\r\n");
    for (int s = 0; s < kStores; ++s)
        for (int m = 0; m < kMaterials; ++m)
            text += QStringLiteral("'S%1','2024/03/05','M%2','豬里肌肉片%2',%3,''\r\n")
                        .arg(s, 4, 10, QChar(u'0'))
                        .arg(m, 5, 10, QChar(u'0'))
                        .arg(m % 17 + 1);
    return CodePage::toLegacy(text);
}

// Creates the parent folders first, since QFile does not. A short write counts as a failure.
bool writeAll(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

void set(const QString &key, const QString &value)
{
    SettingsStore::save(kFtpSettingsApp, kFtpSettingsSection, key, value);
}

// The curl command fetching url into out, its account and options in a config file.
bool curlFetch(const QString &config, const QString &home, const QStringList &options, const QString &url, const QString &out)
{
    // The -q has to be curl's first argument, or curl would still read the user's own .curlrc.
    // HOME points to the temporary folder so that curl finds the known hosts written there. A run
    // over two minutes, a crash or a nonzero exit code counts as a failed fetch.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("curl"), QStringList{QStringLiteral("-q"), QStringLiteral("-sS"), QStringLiteral("-K"), config,
                                                QStringLiteral("-o"), out}
                                        + options + QStringList{url});
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // Must come before the first saved setting, so that settings kept under the XDG config folder
    // land in the temporary one and not in the user's.
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
    st().LogFile = dir.filePath(QStringLiteral("ZHQ701.LOG"));
    st().ErrFile = dir.filePath(QStringLiteral("ZHQ701.ERR"));
    const std::unique_ptr<FtpServer> ftp = FtpServer::require();
    // Each server is asked for only if the one before it came up, so the single test of sftp below
    // covers all three.
    const std::unique_ptr<FtpServer> ftps = ftp ? FtpServer::require(FtpServer::Kind::Tls) : nullptr;
    const std::unique_ptr<SftpServer> sftp = ftps ? SftpServer::require() : nullptr;
    if (!sftp) {
        std::fprintf(stderr, "bench_exchange: needs the FTP, FTPS and SFTP test servers (scripts/install-deps)\n");
        return 1;
    }
    const QByteArray delivery = deliveryFile();
    // The curl command reads the known hosts from $HOME/.ssh; its account from a config file.
    const QString home = dir.filePath(QStringLiteral("home"));
    QFile known(sftp->knownHosts());
    if (!known.open(QIODevice::ReadOnly) || !writeAll(home + QStringLiteral("/.ssh/known_hosts"), known.readAll()))
        return 1;
    const QString config = dir.filePath(QStringLiteral("curl.config"));
    // The one account of the plain FTP server goes to curl for all three transports, and the loop
    // below saves the same one for ZMFTPGet, so the three servers have to accept it.
    if (!writeAll(config, "user = \"" + ftp->user().toUtf8() + ':' + ftp->password().toUtf8() + "\"\n"))
        return 1;

    struct Transport
    {
        const char *name;
        QString root, host, url;
        QStringList curlOptions;
    };
    const QString file = QStringLiteral("/down/MatOrder.txt");
    const bool tlsPassive = true; // the client's own choice on a libcurl whose active mode drops TLS
    const QList<Transport> transports{
        {"ftp", ftp->root(), ftp->host(), u"ftp://"_qs + ftp->host() + file,
         {u"-P"_qs, u"-"_qs, u"--disable-eprt"_qs, u"--disable-epsv"_qs}},
        {"ftps", ftps->root(), u"ftps://"_qs + ftps->host(), u"ftp://"_qs + ftps->host() + file,
         QStringList{u"--ssl-reqd"_qs, u"--cacert"_qs, ftps->caFile(), u"--tlsv1.2"_qs}
             + (tlsPassive ? QStringList() : QStringList{u"-P"_qs, u"-"_qs})},
        {"sftp", sftp->root(), sftp->host(), sftp->host() + file, {}},
    };
    // The line count leaves out the header line, which the byte count includes.
    std::printf("exchange fetch of a %d-line delivery file (%lld bytes), median of %d runs\n", kStores * kMaterials,
                static_cast<long long>(delivery.size()), kRuns);
    for (const Transport &t : transports) {
        if (!writeAll(t.root + file, delivery))
            return 1;
        set(u"FtpHostIP"_qs, t.host);
        set(u"FtpUserName"_qs, ftp->user());
        set(u"FtpPassword"_qs, ftp->password());
        set(u"GetDir"_qs, u"/down"_qs);
        set(u"FtpCAFile"_qs, ftps->caFile());
        set(u"FtpKnownHosts"_qs, sftp->knownHosts());
        const QString local = dir.filePath(QStringLiteral("DAT"));
        QDir().mkpath(local);
        QList<qint64> ours, curl;
        // The two clients take turns within each run, so a slow spell of the machine tends to
        // touch both.
        for (int run = 0; run < kRuns; ++run) {
            // ZMFTPGet is given a name pattern and curl the exact path, so finding the matching
            // name is part of the first time only.
            ours << timed([&] {
                QString list, msg;
                return ZMFTPGet(local, u"MatOrder*.txt"_qs, list, msg);
            });
            // This time includes starting the curl process.
            curl << timed([&] { return curlFetch(config, home, t.curlOptions, t.url, dir.filePath(u"curl.txt"_qs)); });
        }
        // Reading back and comparing stay outside the timed calls.
        QFile a(local + QStringLiteral("/MatOrder.txt")), b(dir.filePath(u"curl.txt"_qs));
        if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.readAll() != delivery || b.readAll() != delivery) {
            std::fprintf(stderr, "bench_exchange: %s fetched other bytes\n", t.name);
            return 1;
        }
        // A ratio above 1 means ZMFTPGet was slower: 120 ms against 100 ms prints 1.20x.
        const double o = medianMs(ours), c = medianMs(curl);
        std::printf("  %-5s ZMFTPGet %8.1f ms   curl %8.1f ms   ratio %.2fx\n", t.name, o, c, o / c);
    }
    return 0;
}
