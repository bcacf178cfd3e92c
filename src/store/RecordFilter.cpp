/*
 * Turns filters and sorts into SQL fragments for a record set. Every column name is checked
 * against the set's own column list, and the list's spelling is written in brackets, so only those
 * names and fixed operator text reach the SQL. Filter values never enter the text: each "?" has
 * its value appended to the caller's vector in placeholder order. Any unknown column fails the
 * whole fragment.
 */
#include "store/RecordFilter.h"

namespace {

// The column as the record set spells it, or empty when it is not one of its columns.
QString knownColumn(const QStringList& allowed, const QString& column)
{
    for (const QString& name : allowed) {
        if (name.compare(column, Qt::CaseInsensitive) == 0)
            return name;
    }
    return QString();
}

QString operatorText(FilterOp op)
{
    switch (op) {
    case FilterOp::Equal: return QStringLiteral("=");
    case FilterOp::NotEqual: return QStringLiteral("<>");
    case FilterOp::Less: return QStringLiteral("<");
    case FilterOp::LessEqual: return QStringLiteral("<=");
    case FilterOp::Greater: return QStringLiteral(">");
    case FilterOp::GreaterEqual: return QStringLiteral(">=");
    case FilterOp::Between: return QStringLiteral("BETWEEN");
    }
    return QStringLiteral("=");
}

}  // namespace

RecordFilter& RecordFilter::add(const QString& column, FilterOp op, const SqlValue& value)
{
    // The upper bound stays empty; toSql reads it only for Between.
    m_conditions.push_back({column, op, value, SqlValue()});
    return *this;
}

RecordFilter& RecordFilter::between(const QString& column, const SqlValue& lower, const SqlValue& upper)
{
    m_conditions.push_back({column, FilterOp::Between, lower, upper});
    return *this;
}

Result<QString> RecordFilter::toSql(const QStringList& allowedColumns, std::vector<SqlValue>& values) const
{
    QStringList parts;
    for (const FilterCondition& condition : m_conditions) {
        const QString column = knownColumn(allowedColumns, condition.column);
        // Values of earlier conditions are already in values when this fails.
        if (column.isEmpty())
            return Result<QString>::failure(QStringLiteral("Unknown filter column: %1").arg(condition.column));
        if (condition.op == FilterOp::Between) {
            parts << QStringLiteral("([%1] BETWEEN ? AND ?)").arg(column);
            values.push_back(condition.value);
            // Lower, then upper, matching the order of the two placeholders.
            values.push_back(condition.upper);
        } else {
            parts << QStringLiteral("([%1] %2 ?)").arg(column, operatorText(condition.op));
            values.push_back(condition.value);
        }
    }
    // Example: equal("name", x).between("Date", a, b) with allowed {"NAME", "DATE"} gives "([NAME]
    // = ?) AND ([DATE] BETWEEN ? AND ?)" and appends x, a, b. No conditions give an empty text.
    return parts.join(QStringLiteral(" AND "));
}

Result<QString> RecordSort::toSql(const QStringList& allowedColumns) const
{
    QStringList parts;
    for (const SortKey& key : m_keys) {
        const QString column = knownColumn(allowedColumns, key.column);
        if (column.isEmpty())
            return Result<QString>::failure(QStringLiteral("Unknown sort column: %1").arg(key.column));
        // Names and addresses sort without regard to letter case, as users expect of a list; numbers and
        // times are not affected by the collation.
        parts << QStringLiteral("[%1] COLLATE NOCASE %2")
                     .arg(column, key.ascending ? QStringLiteral("ASC") : QStringLiteral("DESC"));
    }
    return parts.join(QLatin1Char(','));
}
