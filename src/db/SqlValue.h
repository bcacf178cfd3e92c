#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <type_traits>
#include <variant>

// One value that travels to or from an ODBC parameter or column. A null value still knows its kind, so
// that a driver which needs the parameter type gets the right one.
class SqlValue
{
public:
    enum class Kind { Null, Text, Int32, Int64, Double, Timestamp, Binary };

    SqlValue() = default;
    SqlValue(const QString& text) : m_value(text), m_kind(Kind::Text) {}
    SqlValue(const char* utf8) : SqlValue(QString::fromUtf8(utf8)) {}
    SqlValue(const char16_t* text) : SqlValue(QString::fromUtf16(text)) {}
    SqlValue(int32_t v) : m_value(v), m_kind(Kind::Int32) {}
    SqlValue(int64_t v) : m_value(v), m_kind(Kind::Int64) {}
    // qint64 is long long, which is not int64_t (long) on this platform.
    template <typename T, typename = std::enable_if_t<std::is_same_v<T, long long> && !std::is_same_v<T, int64_t>>>
    SqlValue(T v) : SqlValue(static_cast<int64_t>(v))
    {
    }
    SqlValue(double v) : m_value(v), m_kind(Kind::Double) {}
    // An invalid date and time is a NULL timestamp.
    SqlValue(const QDateTime& t) : m_kind(Kind::Timestamp)
    {
        if (t.isValid())
            m_value = t;
    }
    SqlValue(const QByteArray& bytes) : m_value(bytes), m_kind(Kind::Binary) {}

    // A NULL of the given kind (Kind::Null: a NULL without a type).
    static SqlValue null(Kind kind = Kind::Null)
    {
        SqlValue v;
        v.m_kind = kind;
        return v;
    }

    // The kind of the value, or of the NULL.
    Kind kind() const { return m_kind; }
    bool isNull() const { return std::holds_alternative<std::monostate>(m_value); }

    // Conversions; a NULL gives the empty or zero value, a number converts to text and back.
    QString toString() const;
    int32_t toInt() const;
    int64_t toInt64() const;
    double toDouble() const;
    QDateTime toDateTime() const;
    QByteArray toByteArray() const;

    bool operator==(const SqlValue& other) const { return m_kind == other.m_kind && m_value == other.m_value; }

private:
    std::variant<std::monostate, QString, int32_t, int64_t, double, QDateTime, QByteArray> m_value;
    Kind m_kind = Kind::Null;
};
