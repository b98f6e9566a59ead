#pragma once
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A store station in a temporary folder, as the tests of every floor set one up. Made with the
// test object (a member of it): run/ (mode 0700) becomes XDG_RUNTIME_DIR, config/ becomes
// XDG_CONFIG_HOME (the per-user settings store), and the station's PROG/ is made.
//
//     StationFixture m_station;                  // a member of the test object
//     void init() { m_station.startCase(); }     // a fresh process on the station
//
// setUpDemo() lays out the demo station instead (the set-up command run by demo/setup-station)
// in station/, with its own config folder; prog() and dat() are then that station's.
class StationFixture
{
public:
    StationFixture();

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    // The station's folder: the temporary folder itself, or station/ after setUpDemo().
    QString station() const { return m_station; }
    QString prog() const { return m_station + QStringLiteral("/PROG"); }
    QString dat() const { return m_station + QStringLiteral("/DAT"); }
    QString config() const { return m_config; }
    QString iniPath() const { return dat() + QStringLiteral("/IDPARAM.INI"); }
    // Writes the station's settings file (DAT/IDPARAM.INI); false when it cannot.
    bool writeIni(const QByteArray &bytes) const;

    // As a new process of the program: resetProcessState(), program folder prog(), program name
    // ZHQ701.
    void freshStart() const;
    // freshStart(), then the dates as an empty settings file leaves them (YYYY/MM/DD, "/") and
    // the error and run logs ZHQ701.ERR and ZHQ701.LOG in the temporary folder.
    void startCase() const;

    // The demo station laid out in station/ and its config folder made XDG_CONFIG_HOME; "" or
    // what failed.
    QString setUpDemo();
    // Runs demo/<step> on the demo station ("handover": the menu's sign-on values); "" or what
    // failed.
    QString demo(const QString &step) const;

private:
    QTemporaryDir m_dir;
    QString m_station;
    QString m_config;
};
