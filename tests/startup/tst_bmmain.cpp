/*
 * Runs the built program as a child process and judges it from outside, by its exit code, its
 * output and the files it leaves. initTestCase() lays out one station that both tests share, and
 * start() prepares the sign-on values and launches the station's copy with a private environment.
 * With a screenshot path the first test expects a picture and a normal end; without one the
 * program keeps running, which the second test uses to hold the lock.
 */
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Start-up of the real program on a demo station laid out in a temporary folder.
class TestStartup : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString m_exe;
    QString m_station;
    QString m_runtime;

    // Builds on the system environment but moves the settings and runtime folders into the
    // temporary folder, so neither the user's own settings nor a running copy's lock interfere. A
    // screenshot variable inherited from outside is removed, or a plain start would pick it up.
    QProcessEnvironment environment(const QString &screenshot = QString()) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*=false"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_station + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime);
        if (screenshot.isEmpty())
            env.remove(QStringLiteral("ZHQ_SCREENSHOT"));
        else
            env.insert(QStringLiteral("ZHQ_SCREENSHOT"), screenshot);
        return env;
    }

    void start(QProcess &p, const QString &screenshot = QString()) const
    {
        // The menu leaves its sign-on values before every start; the program blanks them.
        QProcess handover;
        // Must finish before the program starts, as the program reads what it writes.
        handover.start(QStringLiteral("bash"), {QStringLiteral(ZHQ_SOURCE_DIR "/demo/handover"), m_station});
        QVERIFY(handover.waitForFinished(60000));
        QVERIFY2(handover.exitCode() == 0, handover.readAllStandardError().constData());
        p.setProcessEnvironment(environment(screenshot));
        p.setProgram(m_station + QStringLiteral("/PROG/ZHQ701"));
        p.start();
        QVERIFY2(p.waitForStarted(), qPrintable(p.errorString()));
    }

private slots:
    void initTestCase()
    {
        // The path is relative to the folder of the test binary, so the build's folder layout
        // matters.
        m_exe = QCoreApplication::applicationDirPath() + QStringLiteral("/../app/ZHQ701");
        QVERIFY2(QFileInfo::exists(m_exe), qPrintable(QStringLiteral("build the program first: ") + m_exe));
        m_station = m_dir.filePath(QStringLiteral("station"));
        m_runtime = m_dir.filePath(QStringLiteral("run"));
        QDir().mkpath(m_runtime);
        QFile::setPermissions(m_runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QProcess setup;
        setup.start(QStringLiteral("bash"), {QStringLiteral(ZHQ_SOURCE_DIR "/demo/setup-station"), m_station, m_exe});
        QVERIFY(setup.waitForFinished(60000));
        QVERIFY2(setup.exitCode() == 0, setup.readAllStandardError().constData());
    }

    void startsAndShowsMainWindow()
    {
        const QString shot = m_dir.filePath(QStringLiteral("first.png"));
        QProcess p;
        start(p, shot);
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        QImage image(shot);
        QVERIFY(!image.isNull());
        QVERIFY(image.width() > 100 && image.height() > 100);
        QVERIFY(!QFileInfo::exists(m_station + QStringLiteral("/LOG/ZHQ701.ERR")));
    }

    void secondCopyEndsSilently()
    {
        QProcess first;
        start(first);
        // The second copy may start once the lock file exists; any earlier, and it could become
        // the first one itself.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_runtime + QStringLiteral("/ZHQ701.lock")), 30000);

        const QString shot = m_dir.filePath(QStringLiteral("second.png"));
        QProcess second;
        start(second, shot);
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(second.readAllStandardOutput().isEmpty());
        // The screenshot serves as a detector here: a copy that got as far as its window would
        // have written the picture.
        QVERIFY2(!QFileInfo::exists(shot), "the second copy showed a window");
        QVERIFY(!QFileInfo::exists(m_station + QStringLiteral("/LOG/ZHQ701.ERR")));

        // The first copy runs on undisturbed.
        QCOMPARE(first.state(), QProcess::Running);
        // Without a screenshot path the program does not end by itself, so it is killed and
        // awaited before its QProcess goes out of scope.
        first.kill();
        QVERIFY(first.waitForFinished(30000));
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_bmmain.moc"
