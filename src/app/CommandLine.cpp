#include "app/CommandLine.h"

namespace {

// "/name" or "--name" (already lower-cased); the rest after the name, or nothing.
bool switchName(const QString& token, QString& name)
{
    if (token.startsWith(QLatin1String("--")))
        name = token.mid(2);
    else if (token.startsWith('/'))
        name = token.mid(1);
    else
        return false;
    return true;
}

// The decimal number at the start: blanks skipped, optional sign, digits up to the first other character.
int leadingNumber(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        value = value * 10 + (text[i++].unicode() - '0');
        if (value > 0x7FFFFFFF)
            return 0;
    }
    return static_cast<int>(negative ? -value : value);
}

}  // namespace

CommandLine CommandLine::parse(const QStringList& arguments)
{
    CommandLine result;
    int conId = -1;
    for (const QString& argument : arguments) {
        const QString token = argument.toLower();
        QString name;
        if (!switchName(token, name))
            continue;
        if (name == QLatin1String("silent"))
            result.silent = true;
        else if (name == QLatin1String("sleep"))
            result.sleep = true;
        else if (name == QLatin1String("notray"))
            result.noTray = true;
        else if (name == QLatin1String("auto"))
            result.autoMode = true;
        else if (name.startsWith(QLatin1String("conid="))) {
            result.hasConId = true;
            conId = leadingNumber(name.mid(6));
        }
    }
    // The connection id and the pause belong to the command-line mode only.
    if (result.silent) {
        result.conId = conId;
    } else {
        result.hasConId = false;
        result.sleep = false;
        result.noTray = false;
    }
    if (result.silent)
        result.autoMode = false;
    return result;
}
