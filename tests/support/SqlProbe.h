#pragma once

#include "base/Result.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Runs SQL on an ODBC data source for checks in tests: one connection per call, rows as texts.
namespace SqlProbe {

Status execute(const QString& connectString, const QString& sql);
// From now on every UPDATE of the SQLite table fails with the reason as its error, as a database that
// refuses writes; the connections already open see it at their next statement.
Status refuseUpdates(const QString& connectString, const QString& table, const QString& reason);
// Every row of the query, each column as text (NULL as the empty text).
Result<QList<QStringList>> rows(const QString& connectString, const QString& sql);
// The first column of every row as bytes (NULL as empty), for BLOB and bytea values.
Result<QList<QByteArray>> byteColumn(const QString& connectString, const QString& sql);
// The first column of the first row as a number; -1 on failure.
long long scalar(const QString& connectString, const QString& sql);
QString sqliteConnectString(const QString& path);

}  // namespace SqlProbe
