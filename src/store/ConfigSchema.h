#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// The column types of the configuration tables.
enum class ConfigColumnType { Id, Integer, Text, Binary, DateTime };

struct ConfigColumn
{
    QString name;
    ConfigColumnType type;
};

// Table names.
inline const QString kAccountsTable = QStringLiteral("TAVROLIN_ACCOUNTS");
inline const QString kConnectsTable = QStringLiteral("TAVROLIN_CONNECTS");
inline const QString kJournalTable = QStringLiteral("TAVROLIN_EML");
inline const QString kExportTable = QStringLiteral("TAVROLIN_EXPORT");

// The placeholder a new row carries in EMAIL or NAME until its id is known; refused as a real value.
inline const QString kNewRowPlaceholder = QStringLiteral("NEW_DRAVIK_TAVROLIN_NEW");
// True for a name or address the user may not give a row (the placeholder, blanks around it ignored).
inline bool IsReservedRowName(const QString& text)
{
    return text.trimmed() == kNewRowPlaceholder;
}

// Texts longer than this are cut (a TEXT(255) column).
inline constexpr int kMaxTextColumnLength = 255;

// Every column of a table in order (50, 52, 18; the export table has the connections' columns).
// Empty for an unknown table name.
const std::vector<ConfigColumn>& ConfigTableColumns(const QString& table);
QStringList ConfigTableColumnNames(const QString& table);

// "CREATE TABLE IF NOT EXISTS <table> ([ID] INTEGER PRIMARY KEY AUTOINCREMENT,[TYPE] INTEGER,...);"
QString CreateTableStatement(const QString& table);
// The statements that make the three configuration tables and the journal's indexes, in order.
QStringList ConfigDatabaseDdl();
