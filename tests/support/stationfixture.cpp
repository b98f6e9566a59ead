/*
 * Builds the folders and environment of a station, then resets the process onto it for each case.
 * Paths are derived from m_station when asked for, so once setUpDemo() has moved it, the next
 * freshStart() or startCase() uses the demo station. The environment variables are process-wide
 * and are inherited by the scripts run here.
 */
#include "support/stationfixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include "platform/processinfo.h"
#include "station/station.h"
#include "support/processstate.h"

StationFixture::StationFixture()
{
    QDir root(m_dir.path());
    root.mkpath(QStringLiteral("run"));
    // XDG_RUNTIME_DIR has to be accessible to its owner alone.
    QFile::setPermissions(root.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root.filePath(QStringLiteral("run"))));
    m_station = m_dir.path();
    m_config = root.filePath(QStringLiteral("config"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config));
    root.mkpath(QStringLiteral("PROG"));
}

bool StationFixture::writeIni(const QByteArray &bytes) const
{
    QFile f(iniPath());
    // The constructor makes PROG but not DAT, so this returns false until something has created
    // DAT.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

void StationFixture::freshStart() const
{
    resetProcessState();
    ProcessInfo::setProgramFolderForTest(prog());
    ProcessInfo::setExeNameForTest(QStringLiteral("ZHQ701"));
}

void StationFixture::startCase() const
{
    freshStart();
    Station &s = st();
    s.Calendar = QStringLiteral("YYYY/MM/DD");
    s.DateSep = QStringLiteral("/");
    // Both logs stay in the temporary folder itself, outside station/, even after setUpDemo().
    s.ErrFile = filePath(QStringLiteral("ZHQ701.ERR"));
    s.LogFile = filePath(QStringLiteral("ZHQ701.LOG"));
}

QString StationFixture::setUpDemo()
{
    // Set before the step runs, because demo() passes it to the script. After a failure it stays
    // changed, while the config folder and XDG_CONFIG_HOME keep their old values.
    m_station = m_dir.filePath(QStringLiteral("station"));
    const QString error = demo(QStringLiteral("setup-station"));
    if (error.isEmpty()) {
        m_config = m_station + QStringLiteral("/config");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config));
    }
    return error;
}

QString StationFixture::demo(const QString &step) const
{
    QStringList args{QStringLiteral(ZHQ_SOURCE_DIR "/demo/") + step, m_station};
    // Only this step takes a third argument, the path of the running test program.
    if (step == QLatin1String("setup-station"))
        args << QCoreApplication::applicationFilePath();
    QProcess p;
    p.start(QStringLiteral("bash"), args);
    // False after two minutes, and also when bash could not be started.
    if (!p.waitForFinished(120000))
        return QStringLiteral("demo/%1 did not finish").arg(step);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("demo/%1 failed: %2").arg(step, QString::fromLocal8Bit(p.readAllStandardError()));
    return QString();
}
