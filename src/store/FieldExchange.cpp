/*
 * Carries the values of one exchange pass for a record set: the set calls field or textField once
 * per column in column order, and each call records the column's name and kind. In Store mode each
 * call appends the member's value to m_values; in Load mode it takes the next value from m_values
 * into the member; Describe only collects names and kinds. The value list lines up with the
 * columns only because every mode makes the calls in the same order.
 */
#include "store/FieldExchange.h"

#include "store/ConfigSchema.h"

namespace {

// At most the column's length, never splitting a surrogate pair.
QString cutToColumn(const QString& text)
{
    if (text.size() <= kMaxTextColumnLength)
        return text;
    qsizetype n = kMaxTextColumnLength;
    // If the cut would end on a high surrogate it keeps one unit fewer; e.g. with a limit of 255
    // and a high surrogate at index 254, 254 units remain.
    if (text[n - 1].isHighSurrogate())
        --n;
    return text.left(n);
}

}  // namespace

void FieldExchange::add(const QString& column, SqlValue::Kind kind)
{
    m_columns << column;
    m_kinds.push_back(kind);
}

const SqlValue* FieldExchange::next()
{
    // When the values run out, the member keeps its value.
    if (m_index >= m_values.size())
        return nullptr;
    return &m_values[m_index++];
}

void FieldExchange::field(const QString& column, int& value)
{
    add(column, SqlValue::Kind::Int32);
    if (m_mode == Mode::Store)
        m_values.emplace_back(static_cast<int32_t>(value));
    else if (m_mode == Mode::Load)
        if (const SqlValue* v = next())
            value = v->toInt();
}

void FieldExchange::textField(const QString& column, QString& value)
{
    add(column, SqlValue::Kind::Text);
    if (m_mode == Mode::Store)
        m_values.emplace_back(cutToColumn(value));
    else if (m_mode == Mode::Load)
        if (const SqlValue* v = next())
            value = v->toString();
}

void FieldExchange::field(const QString& column, QByteArray& value)
{
    add(column, SqlValue::Kind::Binary);
    if (m_mode == Mode::Store)
        m_values.emplace_back(value);
    else if (m_mode == Mode::Load)
        if (const SqlValue* v = next())
            value = v->toByteArray();
}

void FieldExchange::field(const QString& column, QDateTime& value)
{
    add(column, SqlValue::Kind::Timestamp);
    if (m_mode == Mode::Store)
        m_values.emplace_back(value);
    else if (m_mode == Mode::Load)
        if (const SqlValue* v = next())
            value = v->toDateTime();
}
