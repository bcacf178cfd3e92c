#pragma once

#include "base/LogSink.h"
#include "db/OdbcStatement.h"
#include "engine/FieldMapEntry.h"
#include "engine/MessageParts.h"
#include "engine/ParameterBuffer.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class FieldMap;

// Pieces of the INSERT a field map runs, kept apart so that they can be checked without a database.

// Whether a field takes part in the INSERT: never an auto-increment column; a text field only with a
// start marker or a default value; every other mode always.
bool FieldTakesPart(const FieldMapEntry& field);

// The driver's quote character around a name, the quote doubled inside. A blank or empty quote
// (a driver without quoting) leaves the name as it is.
QString QuoteIdentifier(const QString& quote, const QString& name);

// "INSERT INTO <table> (<columns>) VALUES (<markers>);" for the given column names (leading white
// space of each name removed, trailing kept); with more rows, one list of markers for each.
QString BuildInsertSql(const QString& quote, const QString& table, const QStringList& columns, int rows = 1);

// "SELECT COUNT(*) FROM <table> WHERE <column> = ? AND ...": the rows that hold these columns' values.
QString BuildCountSql(const QString& quote, const QString& table, const QStringList& columns);
// For a PostgreSQL table, the rows written by transactions whose 32-bit ids lie from a first to a last id
// (across the wrap; the last three markers: first, last, first), and how many of them hold these columns'
// values (NULL for NULL).
QString BuildPostgresTransactionRowsSql(const QString& quote, const QString& table, const QStringList& columns);

// Whether a field's value tells one message's row from every other message's: the MIME source, as text
// or bytes, or a text field cut from the line that names the message's .eml copy.
bool FieldIdentifiesMessage(const FieldMapEntry& field);

// SQL type, column size and decimal digits a field's parameter is bound with.
OdbcParamType ParameterTypeFor(const FieldColumn& column);

// One value of a row: its parameter number within the row (1-based), the value and how it is bound.
struct RowParameter
{
    uint32_t number = 0;
    SqlValue value;
    OdbcParamType type;
    int field = 0;  // the field it comes from, for the line of a value that cannot be bound
};
using RowParameters = std::vector<RowParameter>;

// The values of every field with a parameter number (1-based, 0 for a field not in the INSERT) from its
// buffer, or attachment data straight from the parts.
RowParameters CollectRowParameters(const FieldMap& map, const std::vector<uint32_t>& paramNumbers,
                                   const std::vector<ParameterBuffer>& buffers, const MessageParts& parts);
// The bytes a row's values hold.
qint64 BoundBytes(const RowParameters& row);

// Binds a row's values after `offset` parameters of the rows before it; a value that cannot be bound is
// logged on log with its field and skipped.
void BindRow(OdbcStatement& statement, const FieldMap& map, const RowParameters& row, uint32_t offset = 0,
             const LogLine& log = addLogLine);
