#include "db/ConnectString.h"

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

QString ConnectStringValue(const QString& s, const QString& key)
{
    qsizetype pos = 0;
    while (pos < s.size()) {
        const qsizetype eq = s.indexOf(QLatin1Char('='), pos);
        const qsizetype semi = s.indexOf(QLatin1Char(';'), pos);
        if (eq < 0)
            break;
        if (semi >= 0 && semi < eq) {
            pos = semi + 1;
            continue;
        }
        const qsizetype end = ConnectStringValueEnd(s, eq + 1);
        if (s.mid(pos, eq - pos).trimmed().compare(key, Qt::CaseInsensitive) == 0) {
            QString value = s.mid(eq + 1, end - eq - 1).trimmed();
            if (value.startsWith(QLatin1Char('{')) && value.endsWith(QLatin1Char('}')))
                value = value.mid(1, value.size() - 2).replace(QStringLiteral("}}"), QStringLiteral("}"));
            return value;
        }
        pos = end + 1;
    }
    return {};
}

bool IsSqliteConnectString(const QString& connectString)
{
    return ConnectStringValue(connectString, QStringLiteral("DRIVER")).contains(QLatin1String("sqlite"), Qt::CaseInsensitive);
}

QString WithExistingSqliteFile(const QString& connectString)
{
    if (!IsSqliteConnectString(connectString) || !ConnectStringValue(connectString, QStringLiteral("NoCreat")).isNull())
        return connectString;
    QString out = connectString.trimmed();
    if (!out.isEmpty() && !out.endsWith(QLatin1Char(';')))
        out += QLatin1Char(';');
    return out + QStringLiteral("NoCreat=1");
}
