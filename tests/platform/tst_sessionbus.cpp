#include "platform/sessionbus.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// The session bus is named disabled only where libdbus could neither reach one nor start one;
// wherever it could, the program leaves it to libdbus as before.
class TestSessionBus : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_noLauncher;    // a folder without dbus-launch
    QString m_launcher;      // a folder with an executable dbus-launch
    QString m_notRunnable;   // a folder whose dbus-launch may not be run
    QString m_runtimeWithBus;

    QString folder(const QString &name)
    {
        const QString path = m_dir.path() + u'/' + name;
        QDir().mkpath(path);
        return path;
    }
    static void touch(const QString &path, QFile::Permissions permissions)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QVERIFY(f.setPermissions(permissions));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_noLauncher = folder(QStringLiteral("empty"));
        m_launcher = folder(QStringLiteral("launcher"));
        touch(m_launcher + QStringLiteral("/dbus-launch"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_notRunnable = folder(QStringLiteral("notrunnable"));
        touch(m_notRunnable + QStringLiteral("/dbus-launch"), QFile::ReadOwner | QFile::WriteOwner);
        m_runtimeWithBus = folder(QStringLiteral("runtime"));
        touch(m_runtimeWithBus + QStringLiteral("/bus"), QFile::ReadOwner | QFile::WriteOwner);
    }

    void unreachable_data()
    {
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<QString>("runtimeDir");
        QTest::addColumn<QString>("binDir");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("unreachable");
        const QString none = m_noLauncher;
        const QString runtime = folder(QStringLiteral("runtime-without-bus"));
        QTest::newRow("nothing anywhere") << QByteArray() << runtime << none << none << true;
        QTest::newRow("no runtime folder") << QByteArray() << QString() << none << none << true;
        QTest::newRow("address named") << QByteArray("unix:path=/nowhere") << runtime << none << none << false;
        QTest::newRow("already disabled") << QByteArray("disabled:") << runtime << none << none << false;
        QTest::newRow("bus in the runtime folder") << QByteArray() << m_runtimeWithBus << none << none << false;
        QTest::newRow("launcher in its own folder") << QByteArray() << runtime << m_launcher << none << false;
        QTest::newRow("launcher late in PATH") << QByteArray() << runtime << none << (none + u':' + m_launcher) << false;
        QTest::newRow("launcher not runnable") << QByteArray() << runtime << none << m_notRunnable << true;
        QTest::newRow("launcher folder not in PATH") << QByteArray() << runtime << none << (none + u':' + m_notRunnable) << true;
    }
    void unreachable()
    {
        QFETCH(QByteArray, address);
        QFETCH(QString, runtimeDir);
        QFETCH(QString, binDir);
        QFETCH(QString, path);
        QFETCH(bool, unreachable);
        QCOMPARE(SessionBusUnreachable(address, runtimeDir, binDir, QFile::encodeName(path)), unreachable);
    }

    // An empty entry in PATH is the working folder, as when the C library searches it.
    void emptyPathEntryIsTheWorkingFolder()
    {
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_launcher));
        const bool unreachable = SessionBusUnreachable(QByteArray(), QString(), m_noLauncher,
                                                       QFile::encodeName(m_noLauncher) + "::/nowhere");
        QDir::setCurrent(before);
        QVERIFY(!unreachable);
    }

    // The program's own call names the bus disabled only in that case, and leaves an address
    // it was given alone.
    void programEnvironment()
    {
        const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        const QByteArray path = qgetenv("PATH");
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_noLauncher));

        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nowhere");
        qputenv("PATH", QFile::encodeName(m_noLauncher));
        DisableUnreachableSessionBus();
        QCOMPARE(qgetenv("DBUS_SESSION_BUS_ADDRESS"), QByteArray("unix:path=/nowhere"));

        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("PATH", QFile::encodeName(m_launcher));
        DisableUnreachableSessionBus();
        QVERIFY(!qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"));

        // Decided by /usr/bin as well, which this machine may or may not have it in.
        const bool launcherInstalled = QFileInfo(QStringLiteral("/usr/bin/dbus-launch")).isExecutable();
        qputenv("PATH", QFile::encodeName(m_noLauncher));
        DisableUnreachableSessionBus();
        QCOMPARE(qgetenv("DBUS_SESSION_BUS_ADDRESS"), launcherInstalled ? QByteArray() : QByteArray("disabled:"));

        address.isNull() ? qunsetenv("DBUS_SESSION_BUS_ADDRESS") : qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        qputenv("PATH", path);
        runtime.isNull() ? qunsetenv("XDG_RUNTIME_DIR") : qputenv("XDG_RUNTIME_DIR", runtime);
    }
};

QTEST_GUILESS_MAIN(TestSessionBus)
#include "tst_sessionbus.moc"
