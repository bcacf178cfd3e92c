#pragma once

#include "base/Result.h"
#include "db/OdbcConnection.h"

#include <QString>
#include <QStringList>

// The tables, views, aliases and synonyms of a target in the driver's catalogue order, not sorted. An Excel
// workbook's string ("*.XLS" in any case) lists its sheets only: the system tables whose names hold "$".
// An SQLite file that is no database fails with the driver's words instead of listing nothing.
Result<QStringList> ReadTargetTables(OdbcConnection& connection, const QString& connectString);
// Opens the target read-only for the list and closes it again; the failure holds the driver's text.
Result<QStringList> ReadTargetTables(const QString& connectString, OdbcConnectOptions options);

// The entry to select for the stored table: the one of exactly that name, else the first that begins with
// it (any case); -1 for none or an empty name. A prefix alone would take "Orders" for a stored "Order".
int PreselectedTable(const QStringList& tables, const QString& stored);
