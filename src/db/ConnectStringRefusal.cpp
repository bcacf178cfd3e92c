#include "db/ConnectStringRefusal.h"

#include "db/ConnectString.h"

#include <QSet>

namespace {

using Attributes = QList<std::pair<QString, QString>>;

// Keys of unixODBC (file data sources, saved strings, its attribute extensions, which can name a
// translation library or a trace file) and of drivers (SQLite extensions, MariaDB plug-ins).
const QStringList kLoadingKeys = {
    QStringLiteral("FILEDSN"),    QStringLiteral("SAVEFILE"),   QStringLiteral("LoadExt"),
    QStringLiteral("DMEnvAttr"),  QStringLiteral("DMConnAttr"), QStringLiteral("DMStmtAttr"),
    QStringLiteral("TranslationDLL"), QStringLiteral("PLUGIN_DIR"),
};

// The string cut at every ';', as a reader without braces sees it.
Attributes splitAtEverySemicolon(const QString& connectString)
{
    Attributes attributes;
    for (const QString& part : connectString.split(QLatin1Char(';'))) {
        const qsizetype equals = part.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        QString value = part.mid(equals + 1).trimmed();
        if (value.startsWith(QLatin1Char('{')))
            value.remove(0, 1);
        if (value.endsWith(QLatin1Char('}')))
            value.chop(1);
        attributes.append({part.left(equals).trimmed(), value});
    }
    return attributes;
}

bool isInstalledDriver(const QString& name, const QStringList& installed)
{
    return !name.contains(QLatin1Char('/')) && installed.contains(name, Qt::CaseInsensitive);
}

std::optional<ConnectStringRefusal> firstRefusal(const Attributes& attributes, const QStringList& installedDrivers)
{
    QSet<QString> seen;
    for (const auto& [key, value] : attributes) {
        using Reason = ConnectStringRefusal::Reason;
        if (seen.contains(key.toUpper()))
            return ConnectStringRefusal{Reason::KeyTwice, key, {}};
        seen.insert(key.toUpper());
        if (kLoadingKeys.contains(key, Qt::CaseInsensitive))
            return ConnectStringRefusal{Reason::LoadsOrWrites, key, {}};
        if (key.compare(QLatin1String("DRIVER"), Qt::CaseInsensitive) == 0 && !isInstalledDriver(value, installedDrivers))
            return ConnectStringRefusal{Reason::UnknownDriver, key, value};
    }
    return std::nullopt;
}

}  // namespace

std::optional<ConnectStringRefusal> ConnectStringRefusal::of(const QString& connectString,
                                                             const QStringList& installedDrivers)
{
    if (auto refused = firstRefusal(ConnectStringAttributes(connectString), installedDrivers))
        return refused;
    return firstRefusal(splitAtEverySemicolon(connectString), installedDrivers);
}
