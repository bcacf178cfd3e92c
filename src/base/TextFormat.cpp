/*
 * Fills printf-style formats from typed FormatArg values. formatText walks the format, copies
 * plain text, turns "%%" into '%', and passes each '%' to readSpec, which parses the flags, width
 * and precision and skips any length modifiers. The resulting Spec goes to a formatter chosen by
 * the conversion letter. The numeric formatters rebuild a narrow printf format with their own "ll"
 * length or a bare floating letter, so the C type handed to snprintf always matches its
 * conversion; the string and char formatters pad the text themselves. formatConversions reuses the
 * same parse to list the conversions, and BoundedText shortens long text.
 */
#include "base/TextFormat.h"

#include <algorithm>

#include "base/LanguageTexts.h"

#include <cstdio>
#include <optional>
#include <vector>

namespace {

// The parsed pieces of one conversion. Flags, width and precision are kept as text so printfNumber
// can paste them back into a format, and length lets the caller skip past the conversion.
struct Spec
{
    QString flags;
    QString width;
    QString precision;  // with the leading '.'
    QChar conversion;
    int length = 0;  // characters consumed after '%'
};

bool isFlag(QChar c) { return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0'; }

// Reads one conversion after a '%'; nothing when the format ends inside it.
std::optional<Spec> readSpec(const QString& format, int start)
{
    Spec spec;
    int i = start;
    const int n = format.size();
    while (i < n && isFlag(format[i]))
        spec.flags += format[i++];
    // Width stops at three digits and precision at a dot plus three digits. A further digit then
    // becomes the conversion, which isKnownConversion rejects, so "%1000d" is copied out as plain
    // text.
    while (i < n && format[i].isDigit() && spec.width.size() < 3)
        spec.width += format[i++];
    if (i < n && format[i] == '.') {
        spec.precision = ".";
        ++i;
        while (i < n && format[i].isDigit() && spec.precision.size() < 4)
            spec.precision += format[i++];
    }
    // Length modifiers carry no meaning here: the arguments are typed.
    while (i < n) {
        // The modifiers are dropped because printfNumber writes its own length for the typed
        // value.
        if (format[i] == 'l' || format[i] == 'h' || format[i] == 'L' || format[i] == 'z' || format[i] == 'j') {
            ++i;
        } else if (format.mid(i, 3) == QLatin1String("I64")) {
            i += 3;
        } else {
            break;
        }
    }
    // Reached when the format ends inside the conversion, e.g. "50%" or "%5".
    if (i >= n)
        return std::nullopt;
    spec.conversion = format[i];
    // For "%-5.2f", with start just after '%': flags "-", width "5", precision ".2", conversion
    // 'f' and length 5.
    spec.length = i - start + 1;
    return spec;
}

// An empty width gives toInt 0, so the text comes back unchanged. The '-' flag pads on the right;
// every other case, the '0' flag included, pads with blanks on the left.
QString pad(const QString& text, const Spec& spec)
{
    const int width = spec.width.toInt();
    if (text.size() >= width)
        return text;
    if (spec.flags.contains('-'))
        return text.leftJustified(width, ' ');
    return text.rightJustified(width, ' ');
}

// For the flag "0", width "8" and "lld", the format is "%08lld". The output is cut at 127
// characters by snprintf's buffer size.
QString printfNumber(const Spec& spec, const char* lengthAndConv, auto value)
{
    const QByteArray fmt = "%" + spec.flags.toLatin1() + spec.width.toLatin1() + spec.precision.toLatin1()
                           + lengthAndConv;
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, fmt.constData(), value);
    return QString::fromLatin1(buffer);
}

// Every numeric alternative gets both a signed and an unsigned view: d and i print the signed one,
// and u, x, X and o print the unsigned one. For example, int64 -1 printed with x gives
// ffffffffffffffff. A double is truncated toward zero first, so 2.9 becomes 2.
QString formatInteger(const Spec& spec, const FormatArg& arg)
{
    const char c = spec.conversion.toLatin1();
    const auto& v = arg.value();
    int64_t signedValue = 0;
    uint64_t unsignedValue = 0;
    if (const auto* i = std::get_if<int64_t>(&v)) {
        signedValue = *i;
        unsignedValue = static_cast<uint64_t>(*i);
    } else if (const auto* u = std::get_if<uint64_t>(&v)) {
        signedValue = static_cast<int64_t>(*u);
        unsignedValue = *u;
    } else if (const auto* d = std::get_if<double>(&v)) {
        signedValue = static_cast<int64_t>(*d);
        unsignedValue = static_cast<uint64_t>(signedValue);
    } else {
        // A text argument is printed as is, padded but without precision.
        return pad(std::get<QString>(v), spec);  // a text where a number was expected
    }
    switch (c) {
    case 'd':
    case 'i':
        return printfNumber(spec, "lld", static_cast<long long>(signedValue));
    case 'u':
        return printfNumber(spec, "llu", static_cast<unsigned long long>(unsignedValue));
    case 'x':
        return printfNumber(spec, "llx", static_cast<unsigned long long>(unsignedValue));
    case 'X':
        return printfNumber(spec, "llX", static_cast<unsigned long long>(unsignedValue));
    case 'o':
        return printfNumber(spec, "llo", static_cast<unsigned long long>(unsignedValue));
    default:
        return {};
    }
}

// Integers are widened to double, which is the type that %f, %e and %g expect.
QString formatFloating(const Spec& spec, const FormatArg& arg)
{
    const auto& v = arg.value();
    double value = 0;
    if (const auto* i = std::get_if<int64_t>(&v))
        value = static_cast<double>(*i);
    else if (const auto* u = std::get_if<uint64_t>(&v))
        value = static_cast<double>(*u);
    else if (const auto* d = std::get_if<double>(&v))
        value = *d;
    else
        return pad(std::get<QString>(v), spec);
    // The letter and its terminating zero form the whole length-and-conversion part.
    const char conv[2] = {spec.conversion.toLatin1(), 0};
    return printfNumber(spec, conv, value);
}

// Numbers become text through QString::number, so "%s" with 42 gives "42".
QString formatString(const Spec& spec, const FormatArg& arg)
{
    const auto& v = arg.value();
    QString text;
    if (const auto* s = std::get_if<QString>(&v))
        text = *s;
    else if (const auto* i = std::get_if<int64_t>(&v))
        text = QString::number(*i);
    else if (const auto* u = std::get_if<uint64_t>(&v))
        text = QString::number(*u);
    else
        text = QString::number(std::get<double>(v));
    // A bare "." has size 1 and leaves the text whole. "%.3s" with "abcdef" gives "abc".
    if (spec.precision.size() > 1)
        text.truncate(spec.precision.mid(1).toInt());
    return pad(text, spec);
}

// A string gives its first character and an integer gives that UTF-16 code unit; a double gives an
// empty result.
QString formatChar(const Spec& spec, const FormatArg& arg)
{
    const auto& v = arg.value();
    if (const auto* s = std::get_if<QString>(&v))
        return pad(s->left(1), spec);
    if (const auto* i = std::get_if<int64_t>(&v))
        return pad(QString(QChar(static_cast<char16_t>(*i))), spec);
    if (const auto* u = std::get_if<uint64_t>(&v))
        return pad(QString(QChar(static_cast<char16_t>(*u))), spec);
    return {};
}

bool isKnownConversion(QChar c)
{
    return QStringLiteral("diuxXocsSfFeEgG").contains(c);
}

}  // namespace

// The arguments are copied into a vector for indexing. next counts the arguments used so far, and
// any extra arguments are ignored.
QString formatText(const QString& format, std::initializer_list<FormatArg> args)
{
    const std::vector<FormatArg> list(args);
    size_t next = 0;
    QString out;
    out.reserve(format.size() + 32);
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c != '%') {
            out += c;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        const std::optional<Spec> spec = readSpec(format, i + 1);
        if (!spec || !isKnownConversion(spec->conversion)) {
            // Only the '%' is copied and the scan resumes at the next character, so the rest
            // passes through as text, e.g. "%q" stays "%q".
            out += c;  // not a conversion we know: keep the text as it stands
            continue;
        }
        // i is left on the conversion letter, and the loop's ++i steps past it.
        i += spec->length;
        if (next >= list.size())
            continue;  // missing argument: nothing
        const FormatArg& arg = list[next++];
        const QChar conv = spec->conversion;
        if (conv == 's' || conv == 'S')
            out += formatString(*spec, arg);
        else if (conv == 'c')
            out += formatChar(*spec, arg);
        else if (QStringLiteral("fFeEgG").contains(conv))
            out += formatFloating(*spec, arg);
        else
            out += formatInteger(*spec, arg);
    }
    return out;
}

QString langFormat(int slot, std::initializer_list<FormatArg> args)
{
    return formatText(lang(slot), args);
}

QString countText(int count, int singularSlot, int pluralSlot)
{
    // For example, count 3 prints "3 " followed by the plural text.
    return formatText(QStringLiteral("%d %s"), {count, lang(count == 1 ? singularSlot : pluralSlot)});
}

QString minutesText(int minutes, int pluralSlot)
{
    // A count of 1 takes slot 1316; any other count takes pluralSlot.
    return countText(minutes, 1316, pluralSlot);
}

// Uses the same scan as formatText but only collects the letters, e.g. "%-3s %5.1f" gives {"s",
// "f"}.
QStringList formatConversions(const QString& format)
{
    QStringList result;
    for (int i = 0; i < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        if (i + 1 < format.size() && format[i + 1] == '%') {
            ++i;
            continue;
        }
        const std::optional<Spec> spec = readSpec(format, i + 1);
        if (!spec || !isKnownConversion(spec->conversion))
            continue;
        result << QString(spec->conversion);
        i += spec->length;
    }
    return result;
}

QString BoundedText(const QString& text, qsizetype maxChars)
{
    if (text.size() <= maxChars)
        return text;
    // A negative maxChars keeps nothing.
    qsizetype kept = std::max<qsizetype>(maxChars, 0);
    // Stepping back before a high surrogate keeps a pair whole. The count in the mark then
    // includes the dropped unit.
    if (kept > 0 && text[kept - 1].isHighSurrogate())
        --kept;
    // For a 10-character text and maxChars 4, the result is the first 4 characters plus "… [6 more
    // characters]".
    return text.left(kept) + QStringLiteral("\u2026 [%1 more characters]").arg(text.size() - kept);
}
