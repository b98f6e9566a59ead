#pragma once
#include <QString>

// Value of key in section of a settings file, read by IniFile's rules (inifile.h) with values
// trimmed: at most 255 characters, empty text for anything absent or any failure. Never throws.
// A file is parsed once and kept by path; it is read again when its size, time or identity
// on disk changes, or when the legacy code page it was decoded with changes.
QString ReadIni(const QString &path, const QString &section, const QString &key);

// How many times a settings file has been read from disk so far.
int IniFileReadsForTest();
