#pragma once
#include <QString>

// The point-of-sale parameter table xxPARAM (one text value per name) on the store connection.

// True when the parameter exists with a non-empty value, which is then in value. When the row
// exists with an empty (or null) value, value becomes empty; when there is no row it keeps what
// it held. On PostgreSQL the name matches in any letter case. Never raises: failures go to the
// error log under "getParamValue" and give false.
bool getParamValue(const QString &name, QString &value);

// Updates the parameter's row, or inserts one when none was updated. True when a row was
// updated or added; failures are reported under "SetParamValue" and give false.
bool SetParamValue(const QString &name, const QString &value);
