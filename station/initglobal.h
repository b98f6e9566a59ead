#pragma once
#include <QString>

// Fills the paths and display settings of the station state.
void InitGlobal(const QString &iniName = QStringLiteral("IDPARAM.INI"), const QString &folder = QString());
// Deletes the file when it is larger than limitKb * 1024 bytes; ignores every failure.
void CheckLogSize(const QString &path, qint64 limitKb);
// True for an existing file that is not a folder.
bool FileExists(const QString &path);
