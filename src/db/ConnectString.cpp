/*
 * Parses ODBC connection strings "key=value;..." in which a braced value may hold ';' and "}}"
 * stands for a literal brace. attributesOf turns a string into the offsets of each attribute,
 * using ConnectStringValueEnd to step over braced values. Lookup, listing and the SQLite rewrites
 * all work from those offsets and return new strings.
 */
#include "db/ConnectString.h"

#include <algorithm>
#include <vector>

// For "{a;b}}c};X=1" at pos 0, the ';' inside the braces and the "}}" are skipped, and the result
// is the index of the ';' before X. With an unclosed brace, the result is s.size().
qsizetype ConnectStringValueEnd(const QString& s, qsizetype pos)
{
    qsizetype p = pos;
    while (p < s.size() && s[p].isSpace())
        ++p;
    if (p < s.size() && s[p] == QLatin1Char('{')) {
        ++p;
        while (p < s.size()) {
            if (s[p] == QLatin1Char('}')) {
                if (p + 1 < s.size() && s[p + 1] == QLatin1Char('}')) {
                    p += 2;
                    continue;
                }
                ++p;
                break;
            }
            ++p;
        }
    }
    while (p < s.size() && s[p] != QLatin1Char(';'))
        ++p;
    return p;
}

namespace {

// One "key=value" of a connection string: where it starts, its '=' and where its value ends (at the ';'
// or the end of the string).
struct Attribute
{
    qsizetype start = 0;
    qsizetype equals = 0;
    qsizetype end = 0;
};

std::vector<Attribute> attributesOf(const QString& s)
{
    std::vector<Attribute> attributes;
    qsizetype pos = 0;
    while (pos < s.size()) {
        const qsizetype eq = s.indexOf(QLatin1Char('='), pos);
        const qsizetype semi = s.indexOf(QLatin1Char(';'), pos);
        if (eq < 0)
            break;
        // Text before a ';' that has no '=' is skipped, e.g. the "junk" in "junk;A=1".
        if (semi >= 0 && semi < eq) {
            pos = semi + 1;
            continue;
        }
        const qsizetype end = ConnectStringValueEnd(s, eq + 1);
        attributes.push_back({pos, eq, end});
        pos = end + 1;
    }
    return attributes;
}

bool hasKey(const QString& s, const Attribute& attribute, const QString& key)
{
    return s.mid(attribute.start, attribute.equals - attribute.start).trimmed().compare(key, Qt::CaseInsensitive) == 0;
}

QString valueOf(const QString& s, const Attribute& attribute)
{
    QString value = s.mid(attribute.equals + 1, attribute.end - attribute.equals - 1).trimmed();
    // " {a}}b} " gives "a}b". A value without its closing brace keeps its '{'.
    if (value.startsWith(QLatin1Char('{')) && value.endsWith(QLatin1Char('}')))
        value = value.mid(1, value.size() - 2).replace(QStringLiteral("}}"), QStringLiteral("}"));
    return value;
}

QString withAttribute(const QString& s, const QString& attribute)
{
    QString out = s.trimmed();
    // Adds the separator only when needed; an empty string gets the attribute alone.
    if (!out.isEmpty() && !out.endsWith(QLatin1Char(';')))
        out += QLatin1Char(';');
    return out + attribute;
}

QString withoutKey(QString s, const QString& key)
{
    const std::vector<Attribute> attributes = attributesOf(s);
    // Removal goes from back to front so that the offsets of earlier attributes stay valid. The
    // min handles a last attribute that has no ';'.
    for (auto it = attributes.rbegin(); it != attributes.rend(); ++it) {
        if (hasKey(s, *it, key))
            s.remove(it->start, std::min(it->end + 1, s.size()) - it->start);
    }
    return s;
}

}  // namespace

QString ConnectStringValue(const QString& s, const QString& key)
{
    for (const Attribute& attribute : attributesOf(s)) {
        if (hasKey(s, attribute, key))
            return valueOf(s, attribute);
    }
    // An absent key gives a null QString, which WithExistingSqliteFile tells apart with isNull.
    return {};
}

QList<std::pair<QString, QString>> ConnectStringAttributes(const QString& s)
{
    QList<std::pair<QString, QString>> pairs;
    for (const Attribute& attribute : attributesOf(s))
        pairs.append({s.mid(attribute.start, attribute.equals - attribute.start).trimmed(), valueOf(s, attribute)});
    return pairs;
}

bool IsSqliteConnectString(const QString& connectString)
{
    return ConnectStringValue(connectString, QStringLiteral("DRIVER")).contains(QLatin1String("sqlite"), Qt::CaseInsensitive);
}

QString WithExistingSqliteFile(const QString& connectString)
{
    if (!IsSqliteConnectString(connectString) || !ConnectStringValue(connectString, QStringLiteral("NoCreat")).isNull())
        return connectString;
    // The driver cuts the path at its first ';' and reads no braces: an attribute after such a path is lost.
    for (const Attribute& attribute : attributesOf(connectString)) {
        if (hasKey(connectString, attribute, QStringLiteral("Database")))
            return QString(connectString).insert(attribute.start, QStringLiteral("NoCreat=1;"));
    }
    // Without a Database key, NoCreat=1 is appended at the end.
    return withAttribute(connectString, QStringLiteral("NoCreat=1"));
}

bool HasUnclosedBrace(const QString& connectString)
{
    for (const Attribute& attribute : attributesOf(connectString)) {
        const QString value = connectString.mid(attribute.equals + 1, attribute.end - attribute.equals - 1).trimmed();
        if (!value.startsWith(QLatin1Char('{')))
            continue;
        // The scan stops at a single '}', meaning the brace is closed, and steps over "}}".
        // Reaching the end of the value means no closing brace, e.g. "PWD={ab}}".
        qsizetype p = 1;
        for (; p < value.size(); ++p) {
            if (value[p] != QLatin1Char('}'))
                continue;
            if (value.mid(p, 2) != QLatin1String("}}"))
                break;
            ++p;
        }
        if (p >= value.size())
            return true;
    }
    return false;
}

QString WithSqliteBusyTimeout(const QString& connectString, int maxMs)
{
    if (!IsSqliteConnectString(connectString))
        return connectString;
    const QString key = QStringLiteral("Timeout");
    bool number = false;
    const qint64 own = ConnectStringValue(connectString, key).toLongLong(&number);
    // For example, Timeout=500 with maxMs 30000 stays. "abc", a negative number or 200000 is
    // removed along with any other Timeout attributes, and Timeout=maxMs is appended.
    if (number && own >= 0 && own <= maxMs)
        return connectString;
    return withAttribute(withoutKey(connectString, key), key + QLatin1Char('=') + QString::number(maxMs));
}

QString ConnectStringBracedValue(const QString& value)
{
    // "a}b" gives "{a}}b}".
    return QLatin1Char('{') + QString(value).replace(QStringLiteral("}"), QStringLiteral("}}")) + QLatin1Char('}');
}

QString ConnectStringValueText(const QString& value)
{
    if (!value.contains(QLatin1Char(';')) && !value.contains(QLatin1Char('{')) && !value.contains(QLatin1Char('}'))
        && value == value.trimmed())
        return value;
    return ConnectStringBracedValue(value);
}
