#pragma once
#include <QString>

// Value of key in section of a settings file: trimmed, at most 255 characters, empty text for
// anything absent or any failure. Never throws.
QString ReadIni(const QString &path, const QString &section, const QString &key);
