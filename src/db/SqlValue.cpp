/*
 * Converts the variant inside a SqlValue to each wanted type with std::visit over an overload set,
 * one lambda per alternative. A NULL gives an empty string, zero or an invalid date, and text is
 * trimmed before it is parsed as a number.
 */
#include "db/SqlValue.h"

namespace {

// Overload merges the lambdas into one callable whose operator() set covers every alternative; the
// deduction guide lets it be built from a brace list.
template <typename... Ts>
struct Overload : Ts...
{
    using Ts::operator()...;
};
template <typename... Ts>
Overload(Ts...) -> Overload<Ts...>;

}  // namespace

QString SqlValue::toString() const
{
    // Doubles use 17 significant digits so the text reads back as the same double, e.g. 0.1 gives
    // 0.10000000000000001; timestamps drop milliseconds and zone.
    return std::visit<QString>(Overload{[](std::monostate) { return QString(); },
                               [](const QString& s) { return s; },
                               [](int32_t v) { return QString::number(v); },
                               [](int64_t v) { return QString::number(v); },
                               [](double v) { return QString::number(v, 'g', 17); },
                               [](const QDateTime& t) { return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); },
                               [](const QByteArray& b) { return QString::fromUtf8(b); }},
                      m_value);
}

int32_t SqlValue::toInt() const
{
    // Casts the 64-bit result, so a value beyond 32 bits keeps its low bits, e.g. 4294967297 gives
    // 1.
    return static_cast<int32_t>(toInt64());
}

int64_t SqlValue::toInt64() const
{
    // Text that is not a whole number gives 0, e.g. "12.5"; a double is truncated toward zero and
    // a timestamp becomes seconds since the epoch.
    return std::visit<int64_t>(Overload{[](std::monostate) { return int64_t{0}; },
                               [](const QString& s) { return s.trimmed().toLongLong(); },
                               [](int32_t v) { return int64_t{v}; },
                               [](int64_t v) { return v; },
                               [](double v) { return static_cast<int64_t>(v); },
                               [](const QDateTime& t) { return t.toSecsSinceEpoch(); },
                               [](const QByteArray& b) { return b.trimmed().toLongLong(); }},
                      m_value);
}

double SqlValue::toDouble() const
{
    return std::visit<double>(Overload{[](std::monostate) { return 0.0; },
                               [](const QString& s) { return s.trimmed().toDouble(); },
                               [](int32_t v) { return double(v); },
                               [](int64_t v) { return double(v); },
                               [](double v) { return v; },
                               [](const QDateTime& t) { return double(t.toSecsSinceEpoch()); },
                               [](const QByteArray& b) { return b.trimmed().toDouble(); }},
                      m_value);
}

QDateTime SqlValue::toDateTime() const
{
    // Only a timestamp or ISO 8601 text converts; other kinds and unparsable text give an invalid
    // QDateTime.
    if (const auto* t = std::get_if<QDateTime>(&m_value))
        return *t;
    if (const auto* s = std::get_if<QString>(&m_value))
        return QDateTime::fromString(s->trimmed(), Qt::ISODateWithMs);
    return QDateTime();
}

QByteArray SqlValue::toByteArray() const
{
    // Binary is returned as it is, a NULL gives an empty array, and every other kind goes through
    // toString() as UTF-8.
    if (const auto* b = std::get_if<QByteArray>(&m_value))
        return *b;
    if (isNull())
        return QByteArray();
    return toString().toUtf8();
}
