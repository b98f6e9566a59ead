#pragma once
#include <QByteArray>
#include <QString>

// The station's legacy code page ("ANSI" files: settings, logs, CSV copies, headquarters files).
// Big5 (CP950) unless the settings file names another.
namespace CodePage {
// Empty text selects Big5. A name iconv does not know, or a code page that does not keep ASCII
// as single ASCII bytes (UTF-16, UTF-32, EBCDIC), is refused: Big5 applies and the answer is
// false.
bool setLegacy(const QString &name);
QString legacy();
// Characters the code page cannot hold become '?'.
QByteArray toLegacy(const QString &text);
// Text with a byte-order mark (UTF-8, UTF-16, UTF-32) is read in that encoding, valid UTF-8
// as UTF-8, anything else as the legacy code page (legacyUsed tells which).
QString fromFile(const QByteArray &bytes, bool *legacyUsed = nullptr);
QString fromLegacy(const QByteArray &bytes);
// True when every character of text survives the legacy code page.
bool canEncode(const QString &text);
}
