/*
 * Checks the named lock of SingleInstance within one process, between two processes and after a
 * holder's death. The program serves as its own second copy: otherProcessTries() starts it again
 * with a mode and a name, main() sends that call to tryLockMode(), and exit code 0 means acquired,
 * 3 refused. The child inherits XDG_RUNTIME_DIR, so both sides look in the same temporary folder.
 */
#include "platform/singleinstance.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <cstring>

// Run with "--try-lock NAME", the program tries the lock once and answers by its exit code;
// with "--lock-and-vanish NAME" it dies holding the lock, as a crashed copy would.
static int tryLockMode(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SingleInstance instance(QString::fromLocal8Bit(argv[2]));
    const bool acquired = instance.tryAcquire();
    // _Exit() runs no destructors, so the lock is not released in the ordinary way.
    if (std::strcmp(argv[1], "--lock-and-vanish") == 0)
        std::_Exit(acquired ? 0 : 3);
    return acquired ? 0 : 3;
}

class TestSingleInstance : public QObject
{
    Q_OBJECT
    QTemporaryDir m_runtime;

    int otherProcessTries(const QString &name, const QString &mode = u"--try-lock"_qs)
    {
        QProcess p;
        p.start(QCoreApplication::applicationFilePath(), {mode, name});
        // On a timeout -1 is returned, which matches neither answer, so the comparison fails.
        if (!p.waitForFinished(60000))
            return -1;
        return p.exitCode();
    }

private slots:
    void initTestCase()
    {
        // The XDG rules ask for a runtime folder that its owner alone can enter.
        QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toUtf8());
    }

    void secondCopyInSameProcess()
    {
        auto first = std::make_unique<SingleInstance>(u"ZHQ701"_qs);
        QVERIFY(first->tryAcquire());
        QVERIFY(first->tryAcquire());  // asking again keeps it
        SingleInstance second(u"ZHQ701"_qs);
        QVERIFY(!second.tryAcquire());
        SingleInstance otherProgram(u"ZHQ702"_qs);
        QVERIFY(otherProgram.tryAcquire());
        // Destroying the holder frees the name, and the waiting object gets it on its next try.
        first.reset();
        QVERIFY(second.tryAcquire());
    }

    void secondCopyInAnotherProcess()
    {
        {
            SingleInstance first(u"ZHQ701"_qs);
            QVERIFY(first.tryAcquire());
            QCOMPARE(otherProcessTries(u"ZHQ701"_qs), 3);
        }
        QCOMPARE(otherProcessTries(u"ZHQ701"_qs), 0);
    }

    void lockOfAnEndedCopyIsTakenOver()
    {
        // The child ends holding the lock: its file stays, its process is gone.
        QCOMPARE(otherProcessTries(u"ZHQ703"_qs, u"--lock-and-vanish"_qs), 0);
        QVERIFY(QFile::exists(m_runtime.filePath(u"ZHQ703.lock"_qs)));
        SingleInstance again(u"ZHQ703"_qs);
        QVERIFY(again.tryAcquire());
    }
};

int main(int argc, char **argv)
{
    // This comes before qExec(), which would reject these arguments as unknown options.
    if (argc == 3 && (std::strcmp(argv[1], "--try-lock") == 0 || std::strcmp(argv[1], "--lock-and-vanish") == 0))
        return tryLockMode(argc, argv);
    QCoreApplication app(argc, argv);
    TestSingleInstance t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_singleinstance.moc"
