#pragma once
#include <QString>

// Value of key in section of a settings file: trimmed, at most 255 characters, empty text for
// anything absent or any failure. Never throws. Lines may end in CR LF, LF or CR; the file may
// be UTF-8, UTF-16 or UTF-32 with a byte-order mark, UTF-8, or the legacy code page.
// A file is parsed once and kept by path; it is read again when its size, time or identity
// on disk changes, or when the legacy code page it was decoded with changes.
QString ReadIni(const QString &path, const QString &section, const QString &key);

// How many times a settings file has been read from disk so far.
int IniFileReadsForTest();
