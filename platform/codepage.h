#pragma once
#include <QByteArray>
#include <QString>

// The station's legacy code page ("ANSI" files: settings, logs, CSV copies, headquarters files).
// Big5 (CP950) unless the settings file names another.
namespace CodePage {
void setLegacy(const QString &name);
QString legacy();
// Characters the code page cannot hold become '?'.
QByteArray toLegacy(const QString &text);
// Valid UTF-8 (with or without BOM) is read as UTF-8, anything else as the legacy code page.
QString fromFile(const QByteArray &bytes);
QString fromLegacy(const QByteArray &bytes);
// True when every character of text survives the legacy code page.
bool canEncode(const QString &text);
}
