#pragma once

#include "db/SqlValue.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

// Moves values between a record set's members and its columns, in column order.
class FieldExchange
{
public:
    enum class Mode { Describe, Load, Store };

    explicit FieldExchange(Mode mode) : m_mode(mode) {}

    void field(const QString& column, int& value);
    void textField(const QString& column, QString& value);  // TEXT(255)
    void field(const QString& column, QByteArray& value);   // long binary
    void field(const QString& column, QDateTime& value);    // timestamp; invalid = NULL

    // A numbered group of columns, prefix0 to prefix(N-1), one per element.
    template <typename T, size_t N>
    void fields(const char* prefix, std::array<T, N>& values)
    {
        for (size_t i = 0; i < N; ++i)
            field(QLatin1String(prefix) + QString::number(i), values[i]);
    }
    template <size_t N>
    void textFields(const char* prefix, std::array<QString, N>& values)
    {
        for (size_t i = 0; i < N; ++i)
            textField(QLatin1String(prefix) + QString::number(i), values[i]);
    }

    Mode mode() const { return m_mode; }
    const QStringList& columns() const { return m_columns; }
    std::vector<SqlValue>& values() { return m_values; }
    std::vector<SqlValue::Kind>& kinds() { return m_kinds; }

private:
    void add(const QString& column, SqlValue::Kind kind);
    const SqlValue* next();

    Mode m_mode;
    QStringList m_columns;
    std::vector<SqlValue::Kind> m_kinds;
    std::vector<SqlValue> m_values;  // Load: input; Store: output
    size_t m_index = 0;
};
