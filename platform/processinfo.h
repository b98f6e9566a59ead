#pragma once
#include <QString>

// Facts about the running program. Tests may point them elsewhere.
namespace ProcessInfo {
// The program folder (the executable's folder), without a trailing slash.
QString programFolder();
// The executable's name without extension ("ZHQ701").
QString exeName();
// The executable's full path.
QString exePath();
void setProgramFolderForTest(const QString &folder);
void setExeNameForTest(const QString &name);
int versionMajor();
int versionMinor();
int versionRevision();
}
