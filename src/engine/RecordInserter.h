#pragma once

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
// space of each name removed, trailing kept).
QString BuildInsertSql(const QString& quote, const QString& table, const QStringList& columns);

// SQL type, column size and decimal digits a field's parameter is bound with.
OdbcParamType ParameterTypeFor(const FieldColumn& column);

// Binds every field with a parameter number (1-based, 0 for a field not in the INSERT) from its buffer,
// or attachment data straight from the parts; a field that cannot be bound is logged and skipped.
void BindParameters(OdbcStatement& statement, const FieldMap& map, const std::vector<uint32_t>& paramNumbers,
                    const std::vector<ParameterBuffer>& buffers, const MessageParts& parts);
