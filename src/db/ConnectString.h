#pragma once

#include <QList>
#include <QString>

#include <utility>

// Reading ODBC connection strings: "KEY=value;..." with keys in any case and {braced} values, in which
// "}}" is a literal brace.

// Where the value that starts at pos ends: past the closing brace of a braced value, then at the next ';'.
qsizetype ConnectStringValueEnd(const QString& connectString, qsizetype pos);

// The value of the first attribute with that key, braces removed; empty when there is none.
QString ConnectStringValue(const QString& connectString, const QString& key);

// Every attribute in order: its key trimmed, its value as ConnectStringValue gives it.
QList<std::pair<QString, QString>> ConnectStringAttributes(const QString& connectString);

// For the SQLite driver, the string with "NoCreat=1" unless it sets NoCreat itself: a target or import
// file that is missing is then an error instead of a new empty database. It goes before Database, whose
// value the driver ends at the next ';' whatever braces say. Other drivers' strings as they are.
QString WithExistingSqliteFile(const QString& connectString);

// Whether a braced value lacks its closing brace (the rest of the string would be read into it).
bool HasUnclosedBrace(const QString& connectString);

// A value written into a connection string: braced, "}" doubled, always (ConnectStringBracedValue) or only
// when it holds ';', a brace or outer blanks (ConnectStringValueText).
QString ConnectStringBracedValue(const QString& value);
QString ConnectStringValueText(const QString& value);

// For the SQLite driver, the string with its lock wait ("Timeout", milliseconds; the driver's default is
// 100 s) at most maxMs: a value of the user's that is no longer stays, any other is replaced. Other
// drivers' strings as they are.
QString WithSqliteBusyTimeout(const QString& connectString, int maxMs);

// Whether the string names an SQLite driver.
bool IsSqliteConnectString(const QString& connectString);
