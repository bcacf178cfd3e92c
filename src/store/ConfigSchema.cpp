/*
 * Describes the columns of the three configuration tables and builds the SQL that creates them.
 * Each column list is a fixed head of named columns followed by numbered groups from addGroup,
 * built once into function-local statics by ConfigTableColumns. The name list, the CREATE TABLE
 * text and the full DDL all read that one source, so a column added in a make function reaches all
 * three. The export table shares the connections list, so a row copies between them column for
 * column.
 */
#include "store/ConfigSchema.h"

namespace {

using T = ConfigColumnType;

// Appends count columns named by prefix and index from 0 to count-1: prefix TEXT with count 10
// gives TEXT0 to TEXT9.
void addGroup(std::vector<ConfigColumn>& columns, const char* prefix, int count, ConfigColumnType type)
{
    for (int i = 0; i < count; ++i)
        columns.push_back({QString::fromLatin1(prefix) + QString::number(i), type});
}

std::vector<ConfigColumn> makeAccounts()
{
    // Ten named columns, then four groups of ten: 10 + 40 = 50 columns, ID first.
    std::vector<ConfigColumn> c{{"ID", T::Id},          {"TYPE", T::Integer},   {"EMAIL", T::Text},
                                {"MODE", T::Integer},   {"SERVERTYPE", T::Integer}, {"SERVER", T::Text},
                                {"PORT", T::Integer},   {"USER", T::Binary},    {"PASS", T::Binary},
                                {"MAXMSG", T::Integer}};
    addGroup(c, "TEXT", 10, T::Text);
    addGroup(c, "INT", 10, T::Integer);
    addGroup(c, "MEMO", 10, T::Binary);
    addGroup(c, "DATE", 10, T::DateTime);
    return c;
}

std::vector<ConfigColumn> makeConnects()
{
    // Twelve named columns plus four groups of ten give 52.
    std::vector<ConfigColumn> c{{"ID", T::Id},         {"MODE", T::Integer},    {"NAME", T::Text},
                                {"ENABLED", T::Integer}, {"ACCOUNTID", T::Integer}, {"FILTER", T::Binary},
                                {"ODBC", T::Binary},   {"TABLE", T::Text},      {"FIELDS", T::Binary},
                                {"SAMPLEMESSAGE", T::Binary}, {"OLDMSG", T::Integer}, {"OLDFOLDER", T::Text}};
    addGroup(c, "TEXT", 10, T::Text);
    addGroup(c, "INT", 10, T::Integer);
    addGroup(c, "MEMO", 10, T::Binary);
    addGroup(c, "DATE", 10, T::DateTime);
    return c;
}

std::vector<ConfigColumn> makeJournal()
{
    // Eleven named columns plus 3 + 3 + 1 give 18.
    std::vector<ConfigColumn> c{{"ID", T::Id},        {"CONID", T::Integer}, {"ACCID", T::Integer},
                                {"RECORDS", T::Integer}, {"RECEIVED", T::DateTime}, {"FROM", T::Text},
                                {"TO", T::Text},      {"SUBJECT", T::Text},  {"FILE", T::Text},
                                {"MUID", T::Text},    {"MSGID", T::Text}};
    addGroup(c, "TEXT", 3, T::Text);
    addGroup(c, "INT", 3, T::Integer);
    addGroup(c, "MEMO", 1, T::Binary);
    return c;
}

QString sqlType(ConfigColumnType type)
{
    switch (type) {
    case T::Id: return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    case T::Integer: return QStringLiteral("INTEGER");
    case T::Text: return QStringLiteral("VARCHAR(255)");
    case T::Binary: return QStringLiteral("BLOB");
    case T::DateTime: return QStringLiteral("TIMESTAMP");
    }
    // Reached only for a value outside the enum; that column then gets no type in the statement.
    return QString();
}

}  // namespace

const std::vector<ConfigColumn>& ConfigTableColumns(const QString& table)
{
    // Each list is built once on the first call and lives for the rest of the program, so the
    // returned references stay valid.
    static const std::vector<ConfigColumn> accounts = makeAccounts();
    static const std::vector<ConfigColumn> connects = makeConnects();
    static const std::vector<ConfigColumn> journal = makeJournal();
    static const std::vector<ConfigColumn> none;
    if (table == kAccountsTable)
        return accounts;
    if (table == kConnectsTable || table == kExportTable)
        return connects;
    if (table == kJournalTable)
        return journal;
    // An unknown name gets the shared empty list, so ConfigTableColumnNames gives no names and
    // CreateTableStatement gives a statement with empty parentheses.
    return none;
}

QStringList ConfigTableColumnNames(const QString& table)
{
    QStringList names;
    for (const ConfigColumn& column : ConfigTableColumns(table))
        names << column.name;
    return names;
}

QString CreateTableStatement(const QString& table)
{
    QStringList entries;
    for (const ConfigColumn& column : ConfigTableColumns(table))
        entries << QLatin1Char('[') + column.name + QStringLiteral("] ") + sqlType(column.type);
    return QStringLiteral("CREATE TABLE IF NOT EXISTS ") + table + QStringLiteral(" (") + entries.join(QLatin1Char(','))
        + QStringLiteral(");");
}

QStringList ConfigDatabaseDdl()
{
    // The tables come before the indexes because the indexes name the journal table; the export
    // table is not among them.
    return {CreateTableStatement(kAccountsTable), CreateTableStatement(kConnectsTable),
            CreateTableStatement(kJournalTable),
            QStringLiteral("CREATE INDEX IF NOT EXISTS IX_TAVROLIN_EML_CONID_MSGID ON TAVROLIN_EML ([CONID],[MSGID]);"),
            QStringLiteral("CREATE INDEX IF NOT EXISTS IX_TAVROLIN_EML_CONID_MUID ON TAVROLIN_EML ([CONID],[MUID]);"),
            // The message log's two queries: all connections, and one connection.
            QStringLiteral("CREATE INDEX IF NOT EXISTS IX_TAVROLIN_EML_RECEIVED ON TAVROLIN_EML ([RECEIVED]);"),
            QStringLiteral(
                "CREATE INDEX IF NOT EXISTS IX_TAVROLIN_EML_CONID_RECEIVED ON TAVROLIN_EML ([CONID],[RECEIVED]);")};
}
