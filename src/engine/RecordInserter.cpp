/*
 * Builds the SQL text of the field map's INSERT and of its row-count checks, and the values bound
 * to it. Field tests decide which columns take part and which ones identify a message, and the SQL
 * builders put the driver's quote around names. CollectRowParameters turns each participating
 * field's buffer, or its attachment data, into a typed value. BindRow binds those values after the
 * parameters of the earlier rows of a multi-row INSERT.
 */
#include "engine/RecordInserter.h"

#include "base/LanguageTexts.h"
#include "engine/FieldColumnText.h"
#include "engine/FieldMap.h"

#include <algorithm>

namespace {

// Only leading white space is removed, so an all-blank name becomes empty.
QString withoutLeadingSpace(const QString& name)
{
    qsizetype i = 0;
    while (i < name.size() && name.at(i).isSpace())
        ++i;
    return name.mid(i);
}

void logBindFailure(const FieldMap& map, int field, const LogLine& log)
{
    const FieldColumn& column = map.m_fields.at(static_cast<size_t>(field)).column;
    log(lang(1421) + QStringLiteral(" FIELD: ") + column.name + QStringLiteral(" TYPE: ") + DescribeField(map, field));
}

// A BIT column's value goes as a number: MariaDB reads the text "1" as the bits of its character (0x31),
// too many for BIT(1), and refused every row.
SqlValue textParameter(const FieldColumn& column, const QString& text)
{
    // -7 is the ODBC SQL_BIT type code. Only the exact texts "0" and "1" become numbers; any other
    // text goes as text.
    constexpr int kSqlBit = -7;
    if (column.sqlType == kSqlBit && (text == QLatin1String("0") || text == QLatin1String("1")))
        return SqlValue(int32_t(text == QLatin1String("1")));
    return SqlValue(text);
}

}  // namespace

bool FieldTakesPart(const FieldMapEntry& field)
{
    // An auto-increment column is filled by the database, so it never gets a parameter.
    if (field.column.autoIncrement != 0)
        return false;
    if (FieldMode::isTextMode(field.rule.mode))
        return !field.rule.startMarker.isEmpty() || !field.rule.defaultValue.isEmpty();
    return true;
}

QString QuoteIdentifier(const QString& quote, const QString& name)
{
    // A quote that is empty or only white space means the driver does not quote.
    if (quote.trimmed().isEmpty())
        return name;
    QString inner = name;
    // For example, the quote " with the name a"b gives "a""b".
    inner.replace(quote, quote + quote);
    return quote + inner + quote;
}

QString BuildInsertSql(const QString& quote, const QString& table, const QStringList& columns, int rows)
{
    QStringList quoted;
    QStringList markers;
    for (const QString& column : columns) {
        quoted << QuoteIdentifier(quote, withoutLeadingSpace(column));
        markers << QStringLiteral("?");
    }
    const QString row = QLatin1Char('(') + markers.join(QLatin1Char(',')) + QLatin1Char(')');
    QStringList values;
    // A rows value of 0 or below still gives one row. Columns a, b with rows 2 give INSERT INTO t
    // (a,b) VALUES (?,?),(?,?);
    for (int i = 0; i < std::max(rows, 1); ++i)
        values << row;
    return QStringLiteral("INSERT INTO ") + QuoteIdentifier(quote, table) + QStringLiteral(" (")
           + quoted.join(QLatin1Char(',')) + QStringLiteral(") VALUES ") + values.join(QLatin1Char(','))
           + QLatin1Char(';');
}

QString BuildCountSql(const QString& quote, const QString& table, const QStringList& columns)
{
    QStringList conditions;
    for (const QString& column : columns)
        conditions << QuoteIdentifier(quote, withoutLeadingSpace(column)) + QStringLiteral(" = ?");
    return QStringLiteral("SELECT COUNT(*) FROM ") + QuoteIdentifier(quote, table) + QStringLiteral(" WHERE ")
           + conditions.join(QStringLiteral(" AND "));
}

QString BuildPostgresTransactionRowsSql(const QString& quote, const QString& table, const QStringList& columns)
{
    // The condition list starts with TRUE so that the CASE stays valid with no columns; it then
    // counts every row in the range.
    QStringList conditions{QStringLiteral("TRUE")};
    for (const QString& column : columns)
        conditions << QuoteIdentifier(quote, withoutLeadingSpace(column)) + QStringLiteral(" IS NOT DISTINCT FROM ?");
    return QStringLiteral("SELECT COUNT(*), COUNT(CASE WHEN ") + conditions.join(QStringLiteral(" AND "))
           + QStringLiteral(" THEN 1 END) FROM ") + QuoteIdentifier(quote, table)
           + QStringLiteral(" WHERE (CAST(CAST(xmin AS text) AS bigint) - CAST(? AS bigint) + 4294967296) % 4294967296 "
                            "<= (CAST(? AS bigint) - CAST(? AS bigint) + 4294967296) % 4294967296");
}

bool FieldIdentifiesMessage(const FieldMapEntry& field)
{
    const int mode = field.rule.mode;
    // The MIME modes always identify a message, whatever their markers.
    if (mode == FieldMode::MimeText || mode == FieldMode::MimeBytes)
        return true;
    // Markers are compared trimmed and case-insensitively.
    const QString marker = field.rule.startMarker.trimmed();
    return FieldMode::isTextMode(mode)
           && (marker.compare(QLatin1String("EML-Folder-Path:"), Qt::CaseInsensitive) == 0
               || marker.compare(QLatin1String("EML-Save-Path:"), Qt::CaseInsensitive) == 0);
}

OdbcParamType ParameterTypeFor(const FieldColumn& column)
{
    OdbcParamType type;
    type.sqlType = static_cast<short>(column.sqlType);
    switch (column.sqlType) {
    case 1: case 12: case -1: case -8: case -9: case -10:  // character types
    case -2: case -3: case -4:                             // binary types
    case 6: case 7: case 8:                                // FLOAT, REAL, DOUBLE
        type.columnSize = column.precision;
        break;
    case 2: case 3:  // NUMERIC, DECIMAL
        type.columnSize = column.precision;
        type.decimalDigits = static_cast<short>(column.scale);
        break;
    case 9: case 10: case 11: case 91: case 92: case 93:  // date, time and timestamp types
        type.decimalDigits = static_cast<short>(column.precision & 0xFFFF);
        break;
    // Any other type gets only its SQL type set here.
    default:
        if (column.sqlType >= 101 && column.sqlType <= 113)  // interval types
            type.decimalDigits = static_cast<short>(column.precision & 0xFFFF);
        break;
    }
    return type;
}

RowParameters CollectRowParameters(const FieldMap& map, const std::vector<uint32_t>& paramNumbers,
                                   const std::vector<ParameterBuffer>& buffers, const MessageParts& parts)
{
    RowParameters row;
    // The shorter of the field list and the number list bounds the loop.
    for (int i = 0; i < map.fieldCount() && i < static_cast<int>(paramNumbers.size()); ++i) {
        const uint32_t number = paramNumbers[static_cast<size_t>(i)];
        // 0 marks a field that is not in the INSERT.
        if (number == 0)
            continue;
        const FieldMapEntry& field = map.m_fields[static_cast<size_t>(i)];
        OdbcParamType type = ParameterTypeFor(field.column);
        SqlValue value;
        // Attachment-data modes take their value from the message parts and not from a buffer.
        if (field.rule.mode > FieldMode::AttachmentData) {
            const AttachmentSlot* slot =
                parts.slot(FieldMode::attachmentSlot(field.rule.mode, FieldMode::AttachmentData));
            if (slot && !slot->data.isEmpty()) {
                value = SqlValue(slot->data);
                // The column size is set to the actual length of the data.
                type.columnSize = static_cast<uint64_t>(slot->data.size());
            } else {
                value = SqlValue::null(SqlValue::Kind::Binary);  // an empty slot is NULL
            }
            type.decimalDigits = 0;
        } else {
            const ParameterBuffer& buffer = buffers.at(static_cast<size_t>(i));
            // A buffer that holds neither bytes nor text goes through textParameter with empty
            // text.
            value = buffer.isBytes() ? SqlValue(buffer.bytesValue()) : textParameter(field.column, buffer.textValue());
        }
        // The field index is kept so that logBindFailure can name the column.
        row.push_back({number, std::move(value), type, i});
    }
    return row;
}

qint64 BoundBytes(const RowParameters& row)
{
    qint64 bytes = 0;
    for (const RowParameter& parameter : row) {
        if (parameter.value.kind() == SqlValue::Kind::Binary)
            bytes += parameter.value.toByteArray().size();
        else if (parameter.value.kind() == SqlValue::Kind::Text)
            bytes += parameter.value.toString().size() * 2;
    }
    return bytes;
}

void BindRow(OdbcStatement& statement, const FieldMap& map, const RowParameters& row, uint32_t offset,
             const LogLine& log)
{
    for (const RowParameter& parameter : row) {
        // For example, with an offset of 6 (one 6-column row before), parameter 1 binds as 7. A
        // failed bind is logged, and the rest of the row is still bound.
        if (!statement.bind(static_cast<int>(offset + parameter.number), parameter.value, parameter.type).ok())
            logBindFailure(map, parameter.field, log);
    }
}
