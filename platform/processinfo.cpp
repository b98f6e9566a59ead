/*
 * Answers where the program runs from and what it is called. Folder and name come from the
 * executable's path, looked up afresh on each call, until a test sets its own value.
 */
#include "platform/processinfo.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {
QString g_folder;
QString g_exe;

QString appFilePath()
{
    // applicationFilePath() needs the application object; before that exists, the link in /proc
    // names the executable.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}
}

QString ProcessInfo::programFolder()
{
    if (!g_folder.isEmpty())
        return g_folder;
    return QFileInfo(appFilePath()).absolutePath();
}

QString ProcessInfo::exeName()
{
    if (!g_exe.isEmpty())
        return g_exe;
    QString name = QFileInfo(appFilePath()).fileName();
    if (name.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive))
        name.chop(4);
    return name;
}

QString ProcessInfo::exePath()
{
    return appFilePath();
}

void ProcessInfo::setProgramFolderForTest(const QString &folder)
{
    // "/a/b//" is kept as "/a/b", and a lone "/" stays. Empty text brings back the real folder.
    g_folder = folder;
    while (g_folder.size() > 1 && g_folder.endsWith(u'/'))
        g_folder.chop(1);
}

void ProcessInfo::setExeNameForTest(const QString &name)
{
    g_exe = name;
}

int ProcessInfo::versionMajor()
{
    return ZHQ_VERSION_MAJOR;
}

int ProcessInfo::versionMinor()
{
    return ZHQ_VERSION_MINOR;
}

int ProcessInfo::versionRevision()
{
    return ZHQ_VERSION_PATCH;
}
