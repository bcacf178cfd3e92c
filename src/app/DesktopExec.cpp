/*
 * Converts between an argument list and the Exec value of a desktop entry in two layers.
 * commandLine quotes each argument with quoteArgument, joins them with spaces and then applies the
 * general string escapes of a value. split undoes the layers in the opposite order: unescapeValue,
 * then splitting on spaces and double quotes, then the pass over % field codes. Any input split
 * cannot read gives no list at all rather than part of one.
 */
#include "app/DesktopExec.h"

namespace DesktopExec {

namespace {

// '=' and '\r' also force quotes; needsQuotes checks them beside this set.
const QString kReserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");

bool needsQuotes(const QString& argument)
{
    // An empty argument must be written as "" or it would vanish between the spaces.
    if (argument.isEmpty())
        return true;
    for (QChar c : argument) {
        if (kReserved.contains(c) || c == QLatin1Char('=') || c == QLatin1Char('\r'))
            return true;
    }
    return false;
}

// The string escapes that every value of a desktop entry gets.
QString escapeValue(const QString& text)
{
    QString out;
    for (QChar c : text) {
        // Example: the argument a\b becomes "a\\b" after quoting and "a\\\\b" once this layer
        // doubles each backslash.
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            out += QStringLiteral("\\t");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else
            out += c;
    }
    return out;
}

std::optional<QString> unescapeValue(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('\\')) {
            out += text[i];
            continue;
        }
        // A lone backslash at the end makes the value unreadable.
        if (++i == text.size())
            return std::nullopt;
        // \s is accepted on reading although escapeValue never writes it; any other escape letter
        // rejects the value.
        switch (text[i].unicode()) {
        case 's': out += QLatin1Char(' '); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case '\\': out += QLatin1Char('\\'); break;
        default: return std::nullopt;
        }
    }
    return out;
}

}  // namespace

QString quoteArgument(const QString& argument)
{
    QString text = argument;
    // % is doubled before the quote check, which looks at the original argument, so 50% becomes
    // 50%% without quotes.
    text.replace(QLatin1Char('%'), QStringLiteral("%%"));
    if (!needsQuotes(argument))
        return text;
    QString quoted = QStringLiteral("\"");
    for (QChar c : text) {
        // Inside quotes only these four characters get a backslash; a space or a single quote
        // stands as it is.
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    return quoted + QLatin1Char('"');
}

QString commandLine(const QStringList& arguments)
{
    QStringList quoted;
    for (const QString& argument : arguments)
        quoted << quoteArgument(argument);
    // The string escapes come after joining, so the backslashes added by quoting are doubled too.
    return escapeValue(quoted.join(QLatin1Char(' ')));
}

std::optional<QStringList> split(const QString& value)
{
    const std::optional<QString> line = unescapeValue(value);
    if (!line)
        return std::nullopt;
    QStringList arguments;
    QString current;
    bool inArgument = false;
    for (qsizetype i = 0; i < line->size(); ++i) {
        const QChar c = line->at(i);
        // Only a plain space separates arguments; a run of spaces gives no empty argument.
        if (c == QLatin1Char(' ')) {
            if (inArgument)
                arguments << current;
            current.clear();
            inArgument = false;
            continue;
        }
        // Set before the quote branch, so "" yields one empty argument.
        inArgument = true;
        // A quote may continue an argument already begun: ab"c d" gives the single argument abc d.
        if (c == QLatin1Char('"')) {
            for (++i;; ++i) {
                // A quote left open rejects the whole value.
                if (i >= line->size())
                    return std::nullopt;
                QChar q = line->at(i);
                if (q == QLatin1Char('"'))
                    break;
                if (q == QLatin1Char('\\')) {
                    if (++i >= line->size())
                        return std::nullopt;
                    q = line->at(i);
                    if (q != QLatin1Char('"') && q != QLatin1Char('`') && q != QLatin1Char('$') && q != QLatin1Char('\\'))
                        return std::nullopt;
                }
                current += q;
            }
            continue;
        }
        // Outside quotes every other character, a backslash included, is kept literally.
        current += c;
    }
    if (inArgument)
        arguments << current;
    // Field codes: only the literal %% is known here.
    for (QString& argument : arguments) {
        QString plain;
        for (qsizetype i = 0; i < argument.size(); ++i) {
            if (argument[i] != QLatin1Char('%')) {
                plain += argument[i];
                continue;
            }
            // A % not followed by a second % is a field code, which this reader does not expand,
            // so the value is rejected.
            if (i + 1 >= argument.size() || argument[i + 1] != QLatin1Char('%'))
                return std::nullopt;
            plain += QLatin1Char('%');
            ++i;
        }
        argument = plain;
    }
    return arguments;
}

}  // namespace DesktopExec
