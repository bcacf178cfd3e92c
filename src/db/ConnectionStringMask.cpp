/*
 * Copies a connection string attribute by attribute, using ConnectStringValueEnd so that a braced
 * value holding ';' or "}}" counts as one value. The value of a PWD or PASSWORD key is written as
 * "****", and everything else is kept as written.
 */
#include "db/ConnectionStringMask.h"

#include "db/ConnectString.h"

namespace {

bool isSecretKey(const QString& key)
{
    const QString k = key.trimmed();
    return k.compare(QLatin1String("PWD"), Qt::CaseInsensitive) == 0
        || k.compare(QLatin1String("PASSWORD"), Qt::CaseInsensitive) == 0;
}

}  // namespace

QString MaskConnectionPasswords(const QString& connectString)
{
    QString out;
    out.reserve(connectString.size());
    qsizetype pos = 0;
    const qsizetype n = connectString.size();
    while (pos < n) {
        const qsizetype eq = connectString.indexOf(QLatin1Char('='), pos);
        const qsizetype semi = connectString.indexOf(QLatin1Char(';'), pos);
        if (eq < 0 || (semi >= 0 && semi < eq)) {
            // An attribute without a value: copied up to and with its ';'.
            const qsizetype end = semi < 0 ? n : semi + 1;
            out += connectString.mid(pos, end - pos);
            pos = end;
            continue;
        }
        // The key keeps its blanks and case; isSecretKey trims it only for the comparison.
        const QString key = connectString.mid(pos, eq - pos);
        const qsizetype end = ConnectStringValueEnd(connectString, eq + 1);
        out += key + QLatin1Char('=');
        if (isSecretKey(key))
            out += QStringLiteral("****");
        else
            out += connectString.mid(eq + 1, end - eq - 1);
        // A ';' is re-added only where the original had one, so "UID=a;PWD={x;y}" gives
        // "UID=a;PWD=****".
        if (end < n) {
            out += QLatin1Char(';');
            pos = end + 1;
        } else {
            pos = end;
        }
    }
    return out;
}
