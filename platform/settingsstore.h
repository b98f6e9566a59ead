#pragma once
#include <QString>
#include <QStringList>
#include <optional>

// The per-user settings store: <application>.ini in ZM35 under the user's configuration folder
// (QStandardPaths::GenericConfigLocation: ${XDG_CONFIG_HOME:-$HOME/.config} on Linux), read
// and written by IniFile's rules (inifile.h), values verbatim, written as UTF-8 with the lines
// not changed kept as they were. Every call reads or writes the file afresh, so another
// process's writes are seen. The folder is made mode 0700 and each file written 0600 (the store
// holds the scrambled database password); a folder or file found open to others is closed to
// them when read or written.
namespace SettingsStore {
QString filePath(const QString &application);
// Absent values read as empty text. Never throws.
QString get(const QString &application, const QString &section, const QString &key);
// The value, or nullopt when the key is absent. Never throws.
std::optional<QString> find(const QString &application, const QString &section, const QString &key);
// Throws ZhqError when the file cannot be written.
void save(const QString &application, const QString &section, const QString &key, const QString &value);
// Sets the value to empty text.
void blank(const QString &application, const QString &section, const QString &key);
// Sets every key's value to empty text in one write of the file.
void blank(const QString &application, const QString &section, const QStringList &keys);
}
