/*
 * Checks how port names become device paths, how a port's presence is tested and how a serial port
 * is reset, with pseudo-terminals in place of hardware. FakePort opens a terminal pair and links
 * one end into a temporary folder under a port name, and the environment variable ZHQ_COMPORT_DIR
 * makes the port code look in that folder. A new ScriptedUi for each test collects the message
 * boxes and run-log lines. Tests that create ports remove the links themselves before they end.
 */
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "platform/comport.h"
#include "support/scriptedui.h"

#include <pty.h>
#include <termios.h>
#include <unistd.h>

// A pseudo-terminal standing in for a serial device, reachable as dir/<name>.
class FakePort
{
public:
    // If the pair cannot be opened, both descriptors stay at -1, no link is made and ok() returns
    // false, which the tests check before going on.
    FakePort(const QString &dir, const QString &name)
    {
        if (::openpty(&m_master, &m_slave, nullptr, nullptr, nullptr) != 0)
            return;
        // Start from settings unlike those a reset applies, so the test sees them change.
        termios t{};
        ::tcgetattr(m_slave, &t);
        ::cfsetspeed(&t, B19200);
        // CSIZE covers several bits, so it is cleared before CS7 goes in. The port starts with 7
        // data bits, parity and two stop bits, each of which a reset has to change.
        t.c_cflag = (t.c_cflag & ~CSIZE) | CS7 | PARENB | CSTOPB;
        ::tcsetattr(m_slave, TCSANOW, &t);
        // The link outlives this object, and QFile::link does not replace an existing name, so a
        // test must remove its link before the next one uses that port name.
        QFile::link(QString::fromLocal8Bit(::ttyname(m_slave)), dir + QLatin1Char('/') + name);
    }
    ~FakePort()
    {
        if (m_slave >= 0)
            ::close(m_slave);
        if (m_master >= 0)
            ::close(m_master);
    }
    bool ok() const { return m_slave >= 0; }
    // The settings belong to the terminal, not to one descriptor, so a change made through the
    // linked path can be read here through m_slave.
    termios settings() const
    {
        termios t{};
        ::tcgetattr(m_slave, &t);
        return t;
    }

private:
    int m_master = -1;
    int m_slave = -1;
};

class TstComPort : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    std::unique_ptr<ScriptedUi> m_ui;  // takes the run-log lines

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The environment is shared by all tests in this process. devicePathMapsStoreNames unsets
        // the variable for its first part and has to set it again.
        qputenv("ZHQ_COMPORT_DIR", m_dir.path().toLocal8Bit());
    }
    void init() { m_ui = std::make_unique<ScriptedUi>(); }
    void cleanup() { m_ui.reset(); }

    void devicePathMapsStoreNames()
    {
        qunsetenv("ZHQ_COMPORT_DIR");
        // Store names count from 1 and Linux devices from 0, so COM1 is ttyS0, com12 is ttyS11 and
        // LPT1 is lp0.
        QCOMPARE(ComPort::devicePath("COM1"), QStringLiteral("/dev/ttyS0"));
        QCOMPARE(ComPort::devicePath("com12"), QStringLiteral("/dev/ttyS11"));
        QCOMPARE(ComPort::devicePath("LPT1"), QStringLiteral("/dev/lp0"));
        QCOMPARE(ComPort::devicePath("COMX"), QString());
        // Anything but digits after the prefix gives a null path, so a name cannot lead out of the
        // device folder.
        QCOMPARE(ComPort::devicePath("COM1/../../etc/passwd"), QString());
        qputenv("ZHQ_COMPORT_DIR", m_dir.path().toLocal8Bit());
        // The name is put in capitals in the redirected folder as well, which is why FakePort
        // links are named in capitals.
        QCOMPARE(ComPort::devicePath("com3"), m_dir.path() + "/COM3");
    }

    void portCheck_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("expected");
        QTest::newRow("present COM") << "COM1" << true;
        QTest::newRow("present, small letters") << "com1" << true;
        QTest::newRow("present LPT") << "lpt1" << true;
        QTest::newRow("missing COM") << "COM8" << false;
        QTest::newRow("missing LPT") << "LPT2" << false;
        // A name that is neither a COM nor an LPT port has no device to look for and counts as
        // present, as an empty name does.
        QTest::newRow("not a device port") << "SCREEN" << true;
        QTest::newRow("empty") << "" << true;
    }
    void portCheck()
    {
        QFETCH(QString, name);
        QFETCH(bool, expected);
        FakePort com(m_dir.path(), "COM1"), lpt(m_dir.path(), "LPT1");
        QVERIFY(com.ok() && lpt.ok());
        QCOMPARE(PortCheck(name), expected);
        QFile::remove(m_dir.filePath("COM1"));
        QFile::remove(m_dir.filePath("LPT1"));
    }

    void resetSetsSpeedAndFraming_data()
    {
        // A QVariant lets a row pass no speed, a number or text. Blanks around digits are ignored,
        // and a missing or unreadable speed becomes 9600.
        QTest::addColumn<QVariant>("speed");
        QTest::addColumn<int>("baud");
        QTest::addColumn<speed_t>("termiosSpeed");
        QTest::newRow("no speed") << QVariant() << 9600 << speed_t(B9600);
        QTest::newRow("not a number") << QVariant("fast") << 9600 << speed_t(B9600);
        QTest::newRow("2400") << QVariant(2400) << 2400 << speed_t(B2400);
        QTest::newRow("text 4800") << QVariant(" 4800 ") << 4800 << speed_t(B4800);
    }
    void resetSetsSpeedAndFraming()
    {
        QFETCH(QVariant, speed);
        QFETCH(int, baud);
        QFETCH(speed_t, termiosSpeed);
        FakePort port(m_dir.path(), "COM2");
        QVERIFY(port.ok());

        QVERIFY(ResetComPort("COM2", speed));
        // The recorded setting reads port, speed, then no parity, 8 data bits and 1 stop bit, for
        // example "COM2 2400,n,8,1". The termios checks below confirm that the device really got
        // them.
        QCOMPARE(ComPort::lastSetting(), QStringLiteral("COM2 %1,n,8,1").arg(baud));
        const termios t = port.settings();
        QCOMPARE(::cfgetospeed(&t), termiosSpeed);
        QCOMPARE(t.c_cflag & CSIZE, tcflag_t(CS8));
        QCOMPARE(t.c_cflag & PARENB, tcflag_t(0));
        QCOMPARE(t.c_cflag & CSTOPB, tcflag_t(0));
        QVERIFY(m_ui->runLog.isEmpty());
        QFile::remove(m_dir.filePath("COM2"));
    }

    void resetRefusesOtherNames_data()
    {
        QTest::addColumn<QString>("name");
        // devicePath and PortCheck take small letters, but a reset looks at the name as written,
        // so "com2" is refused.
        QTest::newRow("small letters") << "com2";
        QTest::newRow("printer") << "LPT1";
        QTest::newRow("screen") << "SCREEN";
    }
    void resetRefusesOtherNames()
    {
        QFETCH(QString, name);
        ScriptedUi &ui = *m_ui;
        QVERIFY(!ResetComPort(name, 2400));
        QCOMPARE(ui.boxes.size(), 1);
        QCOMPARE(ui.boxes[0].text, QStringLiteral("(ResetComPort)只能重設COM通訊埠"));
        QCOMPARE(ui.boxes[0].icon, MsgIcon::Exclamation);
        QVERIFY(ui.boxes[0].title.isEmpty()); // the program title
        QVERIFY(m_ui->runLog.isEmpty());
    }

    void resetFailureGoesToRunLog()
    {
        ScriptedUi &ui = *m_ui;
        // COM9 has a proper name but no link in the folder, so opening it fails. That goes to the
        // run log without a box, whereas a refused name gives a box and no log line.
        QVERIFY(!ResetComPort("COM9"));
        QCOMPARE(m_ui->runLog, QStringList{QStringLiteral("(ResetComPort)重設通訊埠失敗:COM9")});
        QVERIFY(ui.boxes.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstComPort)
#include "tst_comport.moc"
