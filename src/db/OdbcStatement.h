#pragma once

#include "base/Result.h"
#include "db/SqlValue.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class OdbcConnection;

// Description of one result column.
struct OdbcColumn
{
    QString name;
    short sqlType = 0;          // SQL_* type code as the driver reports it
    uint64_t columnSize = 0;
    short decimalDigits = 0;
    int nullable = 2;           // 0 no nulls, 1 nullable, 2 unknown
    bool autoIncrement = false; // SQL_COLUMN_AUTO_INCREMENT
};

// Overrides the SQL type a parameter is bound as (the C type follows the value's kind).
struct OdbcParamType
{
    short sqlType = 0;
    uint64_t columnSize = 0;
    short decimalDigits = 0;
};

// One statement handle on an open connection. Parameters are bound from SqlValue copies that the
// statement keeps alive until the next prepare or close. Column data of any size is read piece by piece.
class OdbcStatement
{
public:
    explicit OdbcStatement(OdbcConnection& connection);
    ~OdbcStatement();
    OdbcStatement(const OdbcStatement&) = delete;
    OdbcStatement& operator=(const OdbcStatement&) = delete;

    bool isValid() const { return m_stmt != nullptr; }

    Status prepare(const QString& sql);
    // Binds parameter index (1-based) to a copy of the value.
    Status bind(int index, const SqlValue& value, std::optional<OdbcParamType> type = std::nullopt);
    // Binds every value in order, from parameter 1.
    Status bindAll(const std::vector<SqlValue>& values);
    Status execute();
    // prepare + bindAll + execute.
    Status execute(const QString& sql, const std::vector<SqlValue>& values = {});
    // Runs the prepared statement again with new values: the open result is closed and the old
    // bindings are dropped first, so a statement kept for many rows holds only the latest values.
    Status rerun(const std::vector<SqlValue>& values);
    // Drops every parameter binding and the values kept for them.
    void resetParameters();

    // Catalogue: SQLTablesW; an empty text is passed as "all" (null), except type which may list types.
    Status tables(const QString& catalog, const QString& schema, const QString& table, const QString& type);

    // Next row: true when there is one, false at the end.
    Result<bool> fetch();
    // Column data (1-based column) read as the kind asked for; a NULL gives SqlValue::null(kind).
    // Columns must be read in ascending order within one row.
    Result<SqlValue> value(int column, SqlValue::Kind kind);
    Result<QString> text(int column);
    Result<QByteArray> bytes(int column);

    Result<int> columnCount();
    Result<std::vector<OdbcColumn>> columns();
    // Rows changed by the last INSERT, UPDATE or DELETE (-1 when the driver does not know).
    Result<int64_t> rowCount();

    // Ends the open result (SQLCloseCursor); the statement can be executed again.
    void closeCursor();

    void* handle() const { return m_stmt; }

private:
    Status check(short rc, const char* what);
    // Runs one call that may wait for the server under the connection's watchdog.
    template <typename Call>
    Status watched(const char* what, qint64 bytesSent, Call call);
    qint64 boundBytes() const;
    Result<SqlValue> readText(int column, SqlValue::Kind kind);
    Result<SqlValue> readBinary(int column);

    struct Param;
    OdbcConnection* m_connection = nullptr;
    void* m_stmt = nullptr;
    std::vector<std::unique_ptr<Param>> m_params;
};
