#include "db/ConnectStringRefusal.h"

#include "db/ConnectString.h"
#include "db/OdbcCatalog.h"

#include <QFileInfo>
#include <QSet>

#include <variant>
#include <vector>

namespace {

using Attributes = QList<std::pair<QString, QString>>;
using Reason = ConnectStringRefusal::Reason;

struct AllowedKey
{
    QLatin1StringView name;
    QLatin1StringView onlyValue = {};  // empty: any value
};

// The keys a driver takes from an imported string, for the drivers whose library name starts as given.
// docs/design.md ("Imported connection strings") gives the reasons.
struct KeyList
{
    QLatin1StringView library;
    std::vector<AllowedKey> keys;
};

const QLatin1StringView kSqliteLibrary("libsqlite3odbc");

const std::vector<KeyList>& keyLists()
{
    using L = QLatin1StringView;
    static const std::vector<KeyList> lists = {
        {kSqliteLibrary,
         {{L("Database")}, {L("Timeout")}, {L("NoCreat"), L("1")}, {L("StepAPI")}, {L("FKSupport")}, {L("BigInt")},
          {L("JDConv")}, {L("LongNames")}, {L("ShortNames")}, {L("NoWCHAR")}}},
        {L("psqlodbc"),
         {{L("Server")}, {L("Servername")}, {L("Port")}, {L("Database")}, {L("Username")}, {L("Password")},
          {L("SSLmode")}}},
        {L("libmaodbc"),
         {{L("Server")}, {L("Servername")}, {L("Port")}, {L("Socket")}, {L("Database")}, {L("DB")}, {L("User")},
          {L("Password")}, {L("Charset")}, {L("Conn_Timeout")}, {L("Read_Timeout")}, {L("Write_Timeout")},
          {L("ForceTls")}, {L("TlsVersion")}, {L("SslVerify")}, {L("SslCa")}, {L("SslCaPath")}, {L("SslCert")},
          {L("SslKey")}, {L("TlsKeyPwd")}, {L("SslCipher")}, {L("SslCrl")}, {L("SslCrlPath")}, {L("TlsPeerFp")}}},
    };
    return lists;
}

// Keys of the ODBC standard that every driver reads as the same thing.
const std::vector<AllowedKey> kCommonKeys = {{QLatin1StringView("UID")}, {QLatin1StringView("PWD")}};

bool isKey(const QString& key, QLatin1StringView name)
{
    return key.compare(name, Qt::CaseInsensitive) == 0;
}

const KeyList* keyListOfLibrary(const QString& library)
{
    const QString file = QFileInfo(library).fileName();
    for (const KeyList& list : keyLists()) {
        if (file.startsWith(list.library))
            return &list;
    }
    return nullptr;
}

const AllowedKey* allowedKey(const KeyList& list, const QString& key)
{
    for (const std::vector<AllowedKey>* keys : {&list.keys, &kCommonKeys}) {
        for (const AllowedKey& allowed : *keys) {
            if (isKey(key, allowed.name))
                return &allowed;
        }
    }
    return nullptr;
}

const std::pair<QString, QString>* attribute(const Attributes& attributes, QLatin1StringView name)
{
    for (const auto& pair : attributes) {
        if (isKey(pair.first, name))
            return &pair;
    }
    return nullptr;
}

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

std::optional<ConnectStringRefusal> keyTwice(const Attributes& attributes)
{
    QSet<QString> seen;
    for (const auto& [key, value] : attributes) {
        if (seen.contains(key.toUpper()))
            return ConnectStringRefusal{Reason::KeyTwice, key, {}};
        seen.insert(key.toUpper());
    }
    return std::nullopt;
}

// The key list of the driver the string reaches: the one DRIVER names, else the one of the data source
// DSN names (a DSN given beside DRIVER must be listed too). Null for a string that names neither.
std::variant<const KeyList*, ConnectStringRefusal> keyListOf(const Attributes& attributes, const OdbcCatalog& catalog)
{
    const OdbcCatalog::Driver* driver = nullptr;
    const std::pair<QString, QString>* named = nullptr;
    if (const auto* dsn = attribute(attributes, QLatin1StringView("DSN"))) {
        const OdbcDataSource* source = catalog.source(dsn->second);
        if (source == nullptr)
            return ConnectStringRefusal{Reason::UnknownDataSource, dsn->first, dsn->second};
        driver = catalog.driver(source->description);
        named = dsn;
        if (driver == nullptr)
            return ConnectStringRefusal{Reason::NoKeyList, dsn->first, source->description};
    }
    if (const auto* given = attribute(attributes, QLatin1StringView("DRIVER"))) {
        driver = given->second.contains(QLatin1Char('/')) ? nullptr : catalog.driver(given->second);
        named = given;
        if (driver == nullptr)
            return ConnectStringRefusal{Reason::UnknownDriver, given->first, given->second};
    }
    if (driver == nullptr)
        return static_cast<const KeyList*>(nullptr);
    if (const KeyList* list = keyListOfLibrary(driver->library))
        return list;
    return ConnectStringRefusal{Reason::NoKeyList, named->first, driver->name};
}

// The SQLite driver creates a missing Database file unless NoCreat=1, which a target string gets only where
// DRIVER names that driver (WithExistingSqliteFile). Reached any other way (through a data source, which
// names its own file), the string may not choose the file.
bool choosesFileWithoutNoCreat(const KeyList* list, const QString& key, bool sqliteDriverNamed)
{
    return list != nullptr && list->library == kSqliteLibrary && !sqliteDriverNamed
        && isKey(key, QLatin1StringView("Database"));
}

std::optional<ConnectStringRefusal> firstRefusal(const Attributes& attributes, const OdbcCatalog& catalog,
                                                 bool sqliteDriverNamed)
{
    if (auto twice = keyTwice(attributes))
        return twice;
    const auto found = keyListOf(attributes, catalog);
    if (const auto* refusal = std::get_if<ConnectStringRefusal>(&found))
        return *refusal;
    const KeyList* list = std::get<const KeyList*>(found);
    for (const auto& [key, value] : attributes) {
        if (isKey(key, QLatin1StringView("DRIVER")) || isKey(key, QLatin1StringView("DSN")))
            continue;
        if (choosesFileWithoutNoCreat(list, key, sqliteDriverNamed))
            return ConnectStringRefusal{Reason::KeyNotAllowed, key, {}};
        const AllowedKey* allowed = list == nullptr ? nullptr : allowedKey(*list, key);
        if (allowed == nullptr)
            return ConnectStringRefusal{Reason::KeyNotAllowed, key, {}};
        if (!allowed->onlyValue.isEmpty() && value.trimmed() != allowed->onlyValue)
            return ConnectStringRefusal{Reason::ValueNotAllowed, key, value};
    }
    return std::nullopt;
}

}  // namespace

std::optional<ConnectStringRefusal> ConnectStringRefusal::of(const QString& connectString, const OdbcCatalog& catalog)
{
    const bool sqliteDriverNamed = IsSqliteConnectString(connectString);
    if (auto refused = firstRefusal(ConnectStringAttributes(connectString), catalog, sqliteDriverNamed))
        return refused;
    return firstRefusal(splitAtEverySemicolon(connectString), catalog, sqliteDriverNamed);
}
