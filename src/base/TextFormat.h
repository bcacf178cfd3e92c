#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <initializer_list>
#include <variant>

// One argument for a printf-style format taken from a language file.
class FormatArg
{
public:
    FormatArg(const QString& s) : m_value(s) {}
    FormatArg(const char* s) : m_value(QString::fromUtf8(s)) {}
    FormatArg(int v) : m_value(static_cast<int64_t>(v)) {}
    FormatArg(long v) : m_value(static_cast<int64_t>(v)) {}
    FormatArg(long long v) : m_value(static_cast<int64_t>(v)) {}
    FormatArg(unsigned v) : m_value(static_cast<uint64_t>(v)) {}
    FormatArg(unsigned long v) : m_value(static_cast<uint64_t>(v)) {}
    FormatArg(unsigned long long v) : m_value(static_cast<uint64_t>(v)) {}
    FormatArg(double v) : m_value(v) {}

    const std::variant<QString, int64_t, uint64_t, double>& value() const { return m_value; }

private:
    std::variant<QString, int64_t, uint64_t, double> m_value;
};

// Fills a printf-style format (%s %d %i %u %x %X %c %f %e %g %%, flags, width, precision, the length
// modifiers l ll h I64) from typed arguments. A conversion without an argument, or whose argument has
// the wrong kind, is filled as well as it can be (numbers print as numbers, strings as strings, a
// missing argument as nothing); a damaged format never crashes.
QString formatText(const QString& format, std::initializer_list<FormatArg> args);

// formatText over a language text.
QString langFormat(int slot, std::initializer_list<FormatArg> args);

// "N things": the number, a blank, then the text of singularSlot for 1 and of pluralSlot otherwise.
QString countText(int count, int singularSlot, int pluralSlot);
// "N minutes": countText with the singular of text 1316 and the place's own plural text.
QString minutesText(int minutes, int pluralSlot);

// The text cut after maxChars characters (never inside a surrogate pair), with a mark that says how
// many were cut: "… [N more characters]". A value from outside (a subject, a server's reply) stays a
// readable size in a log line.
QString BoundedText(const QString& text, qsizetype maxChars);

// The conversions of a format in order, e.g. "%s %0.2d %%" gives {"s", "d"} (length modifiers dropped).
QStringList formatConversions(const QString& format);
