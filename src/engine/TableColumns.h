#pragma once

#include "base/LogSink.h"
#include "db/OdbcConnection.h"
#include "engine/FieldColumn.h"
#include "engine/FieldLocale.h"

#include <QString>

#include <vector>

class AppSettings;

// The result columns of a target table as the driver describes them.
struct TableColumnsRead
{
    bool opened = false;    // the target could be opened
    bool selected = false;  // the table could be selected
    std::vector<FieldColumn> columns;
    QString error;  // the driver's text when the target could not be opened or the table not selected
};

// Describes the columns of the table on an open connection to the target.
TableColumnsRead DescribeTargetTable(OdbcConnection& connection, const QString& table);
// Opens the target read-only, describes the columns of the table and closes it again.
TableColumnsRead ReadTargetColumns(const QString& connectString, const QString& table,
                                   OdbcConnectOptions options = {});

// The FIELDS text of a fresh map of the table's columns with the stored rules merged in; empty when the
// target cannot be opened, a map without fields when the table cannot be selected. The stored names were
// reported when the run read its map: their warnings are not repeated here.
QString ReadTableColumns(const AppSettings& settings, const QString& connectString, const QString& table,
                         const QString& storedFields);

// The fresh map's FIELDS text: the columns with the locale's default rules, the stored rules merged in
// (warnings about their names on log).
QString MergeColumnsWithStored(const std::vector<FieldColumn>& columns, const QString& storedFields,
                               const FieldLocale& locale, const LogLine& log);
