#pragma once

#include "base/Result.h"
#include "db/SqlValue.h"

#include <QString>
#include <QStringList>

#include <vector>

enum class FilterOp { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual, Between };

// One condition: column, operator, bound value (Between: value and upper).
struct FilterCondition
{
    QString column;
    FilterOp op = FilterOp::Equal;
    SqlValue value;
    SqlValue upper;
};

// A record-set filter: conditions joined by AND. Values are always bound parameters; column names are
// checked against the record set's own columns, so no outside text ever becomes SQL.
class RecordFilter
{
public:
    RecordFilter() = default;
    RecordFilter(const QString& column, FilterOp op, const SqlValue& value) { add(column, op, value); }

    static RecordFilter byId(int id) { return RecordFilter(QStringLiteral("ID"), FilterOp::Equal, SqlValue(id)); }

    RecordFilter& add(const QString& column, FilterOp op, const SqlValue& value);
    RecordFilter& equal(const QString& column, const SqlValue& value) { return add(column, FilterOp::Equal, value); }
    RecordFilter& between(const QString& column, const SqlValue& lower, const SqlValue& upper);

    bool isEmpty() const { return m_conditions.empty(); }
    const std::vector<FilterCondition>& conditions() const { return m_conditions; }

    // "([A] = ?) AND ([B] BETWEEN ? AND ?)" with its values appended to values; fails on a column
    // that is not one of allowedColumns (compared without letter case).
    Result<QString> toSql(const QStringList& allowedColumns, std::vector<SqlValue>& values) const;

private:
    std::vector<FilterCondition> m_conditions;
};

struct SortKey
{
    QString column;
    bool ascending = true;
};

// A sort: keys in order.
class RecordSort
{
public:
    RecordSort() = default;
    RecordSort(const QString& column, bool ascending = true) { then(column, ascending); }
    RecordSort& then(const QString& column, bool ascending = true)
    {
        m_keys.push_back({column, ascending});
        return *this;
    }
    bool isEmpty() const { return m_keys.empty(); }
    // "[A] COLLATE NOCASE ASC,[B] COLLATE NOCASE DESC"; fails on an unknown column.
    Result<QString> toSql(const QStringList& allowedColumns) const;

private:
    std::vector<SortKey> m_keys;
};
