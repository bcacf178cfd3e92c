/*
 * Wraps one ODBC statement handle allocated on an open OdbcConnection: preparing SQL, binding
 * input parameters, executing, catalog queries, fetching rows and reading columns. Each Param owns
 * the memory its bound buffer points at, and m_params keeps those Params alive until parameters
 * are reset, because the driver reads them only at execute. Calls that can block on the server
 * (prepare, execute, tables, fetch) go through watched, which runs them under the connection's
 * watchdog and reports slow failures as time-outs. A caller prepares, binds, executes, then
 * fetches and reads columns; rerun runs the prepared SQL again with new values.
 */
#include "db/OdbcStatement.h"

#include "db/OdbcConnection.h"
#include "db/OdbcDiagnostics.h"
#include "db/OdbcText.h"

#include <QTimeZone>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

// Above these sizes a text or binary parameter is bound as a long type.
constexpr size_t kLongTextUnits = 4000;
// Compared with bytes, while kLongTextUnits is compared with UTF-16 units, or with UTF-8 bytes
// when text goes as UTF-8.
constexpr size_t kLongBinaryBytes = 8000;
// First piece of a column read; the rest comes in one more piece when the driver tells the total.
constexpr size_t kFirstPieceBytes = 64 * 1024;

// A buffer for the pieces of a long value, left uninitialised: the driver writes what is read from it.
template <typename T>
struct PieceBuffer
{
    // Skips zeroing a buffer that may be large; callers read only the part the driver reports as
    // written.
    explicit PieceBuffer(size_t count) : data(std::make_unique_for_overwrite<T[]>(count)), size(count) {}
    std::unique_ptr<T[]> data;
    size_t size;
};

SQL_TIMESTAMP_STRUCT toTimestamp(const QDateTime& value)
{
    // The timestamp struct has no zone, so values go as local wall time, and fromTimestamp reads
    // them back as local time. Milliseconds become nanoseconds: 250 ms gives a fraction of
    // 250000000.
    const QDateTime local = value.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    SQL_TIMESTAMP_STRUCT ts{};
    ts.year = static_cast<SQLSMALLINT>(d.year());
    ts.month = static_cast<SQLUSMALLINT>(d.month());
    ts.day = static_cast<SQLUSMALLINT>(d.day());
    ts.hour = static_cast<SQLUSMALLINT>(t.hour());
    ts.minute = static_cast<SQLUSMALLINT>(t.minute());
    ts.second = static_cast<SQLUSMALLINT>(t.second());
    ts.fraction = static_cast<SQLUINTEGER>(t.msec()) * 1000000u;
    return ts;
}

QDateTime fromTimestamp(const SQL_TIMESTAMP_STRUCT& ts)
{
    const QDate d(ts.year, ts.month, ts.day);
    // Only milliseconds survive: a fraction of 123456789 ns reads back as 123 ms.
    const QTime t(ts.hour, ts.minute, ts.second, static_cast<int>(ts.fraction / 1000000u));
    return QDateTime(d, t, Qt::LocalTime);
}

}  // namespace

// One bound input parameter. The driver keeps pointers to its buffer and indicator from
// SQLBindParameter until execute, so its address must not change; m_params holds it by unique_ptr
// for that reason.
struct OdbcStatement::Param
{
    SqlValue value;
    // The bound buffers point into these shared copies: a large value is bound where it already is.
    QString text;
    QByteArray binary;  // or the UTF-8 form of a text
    SQLINTEGER int32 = 0;
    SQLBIGINT int64 = 0;
    double real = 0;
    SQL_TIMESTAMP_STRUCT timestamp{};
    // Byte length of the value or SQL_NULL_DATA; the driver reads it through a pointer at execute
    // time.
    SQLLEN indicator = 0;
    // A valid pointer target for zero-length text and bytes, whose own data pointer is not bound.
    char16_t empty[1] = {0};

    // How the driver reads the value: a null, an empty text or empty bytes as an empty wide text.
    SQLSMALLINT cType = SQL_C_WCHAR;
    SQLSMALLINT sqlType = SQL_WVARCHAR;
    SQLULEN columnSize = 1;
    SQLSMALLINT digits = 0;
    SQLPOINTER buffer = empty;
    SQLLEN bufferLength = 0;

    // Sets the binding from value; a text goes as UTF-8 for a driver that needs it.
    void bindValue(bool textAsUtf8);
    void bindText(bool asUtf8);
    // Bytes bound where they lie, of the long type above longAbove bytes. An input parameter is only read
    // by the driver.
    void bindBytes(const QByteArray& bytes, SQLSMALLINT shortType, SQLSMALLINT longType, size_t longAbove);
    void bindNumber(SQLSMALLINT numberCType, SQLSMALLINT numberSqlType, SQLULEN digitCount, void* number);
    void bindTimestamp();
};

void OdbcStatement::Param::bindValue(bool textAsUtf8)
{
    // Number and timestamp kinds are bound even when null; bind then sets the indicator to
    // SQL_NULL_DATA, and a null text or binary keeps its kind's types with the empty buffer.
    const bool null = value.isNull();
    switch (value.kind()) {
    case SqlValue::Kind::Null:
        break;
    case SqlValue::Kind::Text:
        if (!null)
            bindText(textAsUtf8);
        break;
    case SqlValue::Kind::Binary:
        cType = SQL_C_BINARY;
        sqlType = SQL_VARBINARY;
        if (!null) {
            binary = value.toByteArray();
            bindBytes(binary, SQL_VARBINARY, SQL_LONGVARBINARY, kLongBinaryBytes);
        }
        break;
    case SqlValue::Kind::Int32:
        int32 = value.toInt();
        bindNumber(SQL_C_SLONG, SQL_INTEGER, 10, &int32);
        break;
    case SqlValue::Kind::Int64:
        int64 = value.toInt64();
        bindNumber(SQL_C_SBIGINT, SQL_BIGINT, 19, &int64);
        break;
    case SqlValue::Kind::Double:
        real = value.toDouble();
        bindNumber(SQL_C_DOUBLE, SQL_DOUBLE, 15, &real);
        break;
    case SqlValue::Kind::Timestamp:
        bindTimestamp();
        break;
    }
}

void OdbcStatement::Param::bindText(bool asUtf8)
{
    if (asUtf8) {
        cType = SQL_C_CHAR;
        // binary holds the UTF-8 copy so the bound pointer stays valid. The long limit then counts
        // UTF-8 bytes: 2,000 three-byte characters (6,000 bytes) already go as SQL_LONGVARCHAR.
        binary = value.toString().toUtf8();
        bindBytes(binary, SQL_VARCHAR, SQL_LONGVARCHAR, kLongTextUnits);
        return;
    }
    text = value.toString();
    const size_t units = static_cast<size_t>(text.size());
    // Example: 4,000 units stays SQL_WVARCHAR, and 4,001 becomes SQL_WLONGVARCHAR.
    sqlType = units > kLongTextUnits ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
    // Empty text declares size 1 so the declared size stays positive.
    columnSize = std::max<size_t>(units, 1);
    // Two bytes per UTF-16 unit; bind copies this length into the indicator.
    bufferLength = static_cast<SQLLEN>(units * sizeof(char16_t));
    if (units > 0)
        buffer = const_cast<char16_t*>(reinterpret_cast<const char16_t*>(text.utf16()));
}

void OdbcStatement::Param::bindBytes(const QByteArray& bytes, SQLSMALLINT shortType, SQLSMALLINT longType,
                                     size_t longAbove)
{
    const size_t size = static_cast<size_t>(bytes.size());
    // Example: a 9,000-byte blob against the 8,000 limit goes as SQL_LONGVARBINARY.
    sqlType = size > longAbove ? longType : shortType;
    columnSize = std::max<size_t>(size, 1);
    bufferLength = static_cast<SQLLEN>(size);
    if (size > 0)
        buffer = const_cast<char*>(bytes.constData());
}

void OdbcStatement::Param::bindNumber(SQLSMALLINT numberCType, SQLSMALLINT numberSqlType, SQLULEN digitCount,
                                      void* number)
{
    cType = numberCType;
    sqlType = numberSqlType;
    columnSize = digitCount;
    // bufferLength stays 0 for fixed-size C types, whose size the driver takes from cType.
    buffer = number;
}

void OdbcStatement::Param::bindTimestamp()
{
    cType = SQL_C_TYPE_TIMESTAMP;
    sqlType = SQL_TYPE_TIMESTAMP;
    columnSize = 19;
    if (!value.isNull()) {
        timestamp = toTimestamp(value.toDateTime());
        // Whole seconds declare 19 characters (yyyy-mm-dd hh:mm:ss); with milliseconds the size
        // becomes 23 with 3 fraction digits, so the fraction is part of the declared type.
        if (timestamp.fraction != 0) {
            columnSize = 23;
            digits = 3;
        }
    }
    // Set for a null timestamp as well; bind's SQL_NULL_DATA indicator marks it null.
    buffer = &timestamp;
    bufferLength = sizeof(SQL_TIMESTAMP_STRUCT);
}

OdbcStatement::OdbcStatement(OdbcConnection& connection)
{
    // With a closed connection m_stmt stays null, and every method then returns the "not open"
    // failure.
    if (!connection.isOpen())
        return;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!odbctext::succeeded(SQLAllocHandle(SQL_HANDLE_STMT, connection.handle(), &stmt)))
        return;
    m_stmt = stmt;
    m_connection = &connection;
    // The connection's query time-out is set on each statement here, since ODBC keeps it as a
    // statement attribute.
    if (connection.queryTimeoutSeconds() > 0)
        SQLSetStmtAttr(m_stmt, SQL_ATTR_QUERY_TIMEOUT,
                       reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(connection.queryTimeoutSeconds())), 0);
}

OdbcStatement::~OdbcStatement()
{
    if (m_stmt)
        SQLFreeHandle(SQL_HANDLE_STMT, m_stmt);
}

Status OdbcStatement::check(short rc, const char* what)
{
    // SQL_NO_DATA counts as success here; fetch and the column readers look at rc themselves to
    // tell the end of data apart.
    if (odbctext::succeeded(rc) || rc == SQL_NO_DATA)
        return Status::success();
    const QString text = OdbcDiagnostics::collect(OdbcDiagnostics::HandleKind::Statement, m_stmt);
    // Diagnostics come from the statement handle; when the driver left none, the text names the
    // call, such as "ODBC execute failed.".
    return Status::failure(text.isEmpty() ? QStringLiteral("ODBC %1 failed.").arg(QLatin1String(what)) : text,
                           OdbcDiagnostics::kindOf(OdbcDiagnostics::HandleKind::Statement, m_stmt));
}

template <typename Call>
Status OdbcStatement::watched(const char* what, qint64 bytesSent, Call call)
{
    const auto started = std::chrono::steady_clock::now();
    // The watch starts before the call and is asked expired() after it; bytesSent lengthens the
    // deadline for large parameter uploads.
    OdbcConnection::WatchedCall watch = m_connection->watchCall(m_stmt, bytesSent);
    const SQLRETURN rc = call();
    // A call the watchdog ended fails with the connection's expiredText and TimedOut, whatever rc
    // the driver returned.
    if (watch.expired())
        return Status::failure(m_connection->expiredText(), ErrorKind::TimedOut);
    Status status = check(rc, what);
    if (status)
        return status;
    // Only failures reach noteFailedCall; one that ran past the query time-out is then reported as
    // TimedOut, whatever its SQLSTATE said.
    m_connection->noteFailedCall(std::chrono::steady_clock::now() - started);
    return m_connection->timedOut() ? Status::failure(status.error(), ErrorKind::TimedOut) : status;
}

qint64 OdbcStatement::boundBytes() const
{
    qint64 bytes = 0;
    for (const std::unique_ptr<Param>& param : m_params)
        bytes += param->text.size() * 2 + param->binary.size();
    return bytes;
}

Status OdbcStatement::prepare(const QString& sql)
{
    if (!m_stmt)
        return Status::failure(QStringLiteral("The connection is not open."), ErrorKind::ConnectionLost);
    // Closes any open cursor and unbinds the old parameters before new SQL; m_params is cleared
    // only after SQL_RESET_PARAMS, so the driver holds no pointers into freed Params.
    SQLFreeStmt(m_stmt, SQL_CLOSE);
    SQLFreeStmt(m_stmt, SQL_RESET_PARAMS);
    m_params.clear();
    std::u16string text = odbctext::toWide(sql);
    // text is a named local so its buffer lives through the whole watched call; SQL_NTS has the
    // driver read up to its terminating NUL.
    return watched("prepare", 0, [&] { return SQLPrepareW(m_stmt, odbctext::wide(text), SQL_NTS); });
}

Status OdbcStatement::bind(int index, const SqlValue& value, std::optional<OdbcParamType> type)
{
    if (!m_stmt)
        return Status::failure(QStringLiteral("The connection is not open."), ErrorKind::ConnectionLost);
    // Allocated on the heap so the addresses bound below stay fixed when m_params grows.
    auto param = std::make_unique<Param>();
    param->value = value;
    param->bindValue(m_connection->bindsTextAsUtf8());
    // A given type overrides only the SQL-side type, size and digits; the C type and buffer still
    // come from the value, and a size of 0 keeps the value's own.
    if (type) {
        param->sqlType = type->sqlType;
        if (type->columnSize > 0)
            param->columnSize = type->columnSize;
        param->digits = type->decimalDigits;
    }
    // A number's buffer length is 0, which is also its indicator.
    param->indicator = value.isNull() ? SQL_NULL_DATA : param->bufferLength;

    // index is 1-based, as ODBC numbers parameters.
    const SQLRETURN rc = SQLBindParameter(m_stmt, static_cast<SQLUSMALLINT>(index), SQL_PARAM_INPUT, param->cType,
                                          param->sqlType, param->columnSize, param->digits, param->buffer,
                                          param->bufferLength, &param->indicator);
    Status status = check(rc, "bind");
    if (status.ok())
        m_params.push_back(std::move(param));
    return status;
}

Status OdbcStatement::bindAll(const std::vector<SqlValue>& values)
{
    for (size_t i = 0; i < values.size(); ++i) {
        // values[0] binds parameter 1. The first failing bind stops the loop, and the parameters
        // bound before it stay bound.
        Status status = bind(static_cast<int>(i + 1), values[i]);
        if (!status.ok())
            return status;
    }
    return Status::success();
}

Status OdbcStatement::execute()
{
    if (!m_stmt)
        return Status::failure(QStringLiteral("The connection is not open."), ErrorKind::ConnectionLost);
    // The bound byte count gives the watchdog time to send the parameters.
    return watched("execute", boundBytes(), [&] { return SQLExecute(m_stmt); });
}

Status OdbcStatement::execute(const QString& sql, const std::vector<SqlValue>& values)
{
    // Each step runs only if the one before it succeeded; the first failure is returned.
    Status status = prepare(sql);
    if (status.ok())
        status = bindAll(values);
    if (status.ok())
        status = execute();
    return status;
}

Status OdbcStatement::rerun(const std::vector<SqlValue>& values)
{
    if (!m_stmt)
        return Status::failure(QStringLiteral("The connection is not open."), ErrorKind::ConnectionLost);
    // Only the cursor and the parameters are reset; the prepared SQL stays, so it runs again with
    // the new values.
    SQLFreeStmt(m_stmt, SQL_CLOSE);
    resetParameters();
    Status status = bindAll(values);
    if (status.ok())
        status = execute();
    return status;
}

void OdbcStatement::resetParameters()
{
    if (m_stmt)
        SQLFreeStmt(m_stmt, SQL_RESET_PARAMS);
    m_params.clear();
}

Status OdbcStatement::tables(const QString& catalog, const QString& schema, const QString& table, const QString& type)
{
    if (!m_stmt)
        return Status::failure(QStringLiteral("The connection is not open."), ErrorKind::ConnectionLost);
    SQLFreeStmt(m_stmt, SQL_CLOSE);
    std::u16string c = odbctext::toWide(catalog);
    std::u16string s = odbctext::toWide(schema);
    std::u16string t = odbctext::toWide(table);
    std::u16string y = odbctext::toWide(type);
    // An empty argument goes as a null pointer with length 0 rather than as an empty string.
    auto arg = [](std::u16string& text) { return text.empty() ? nullptr : odbctext::wide(text); };
    auto len = [](const std::u16string& text) { return text.empty() ? SQLSMALLINT(0) : SQLSMALLINT(SQL_NTS); };
    return watched("tables", 0,
                   [&] { return SQLTablesW(m_stmt, arg(c), len(c), arg(s), len(s), arg(t), len(t), arg(y), len(y)); });
}

Result<bool> OdbcStatement::fetch()
{
    if (!m_stmt)
        return Result<bool>::failure(QStringLiteral("The connection is not open."), ErrorKind::ConnectionLost);
    SQLRETURN rc = SQL_ERROR;
    // rc is kept from inside the lambda because watched reports SQL_NO_DATA as success; only rc
    // tells the end of rows apart from a row.
    const Status status = watched("fetch", 0, [&] { return rc = SQLFetch(m_stmt); });
    if (status.ok() && rc == SQL_NO_DATA)
        return false;
    if (!status.ok())
        return Result<bool>(status);
    return true;
}

Result<SqlValue> OdbcStatement::readText(int column, SqlValue::Kind kind)
{
    QString text;
    // The first piece holds 32,768 UTF-16 units, one of which the driver spends on the terminating
    // NUL.
    PieceBuffer<char16_t> buffer(kFirstPieceBytes / sizeof(char16_t));
    bool any = false;
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(m_stmt, static_cast<SQLUSMALLINT>(column), SQL_C_WCHAR, buffer.data.get(),
                                        static_cast<SQLLEN>(buffer.size * sizeof(char16_t)), &indicator);
        if (rc == SQL_NO_DATA)
            break;
        Status status = check(rc, "get data");
        if (!status.ok())
            return Result<SqlValue>(status);
        if (indicator == SQL_NULL_DATA)
            return SqlValue::null(kind);
        any = true;
        // The driver writes a NUL after the data, so each piece carries at most size - 1 units.
        const size_t capacityUnits = buffer.size - 1;
        // Cut: the total is unknown, or the indicator (bytes left before this call) exceeds the
        // piece. Example: 100,000 bytes is 50,000 units; the first piece keeps 32,767, and the
        // buffer is remade for the remaining 17,233 units plus a NUL, so the next call finishes
        // the column.
        if (rc == SQL_SUCCESS_WITH_INFO && (indicator == SQL_NO_TOTAL
                                            || static_cast<size_t>(indicator) / sizeof(char16_t) > capacityUnits)) {
            text.append(QString::fromUtf16(buffer.data.get(), static_cast<qsizetype>(capacityUnits)));
            // With no total the same buffer is reused, and the loop reads piece by piece until the
            // driver stops cutting.
            if (indicator != SQL_NO_TOTAL) {
                const size_t remaining = static_cast<size_t>(indicator) / sizeof(char16_t) - capacityUnits;
                buffer = PieceBuffer<char16_t>(remaining + 1);
            }
            continue;
        }
        const char16_t* data = buffer.data.get();
        // With no total the length comes from the NUL the driver wrote; otherwise it is the
        // indicator in units, capped at the buffer.
        const size_t units = indicator == SQL_NO_TOTAL ? size_t(std::find(data, data + capacityUnits, u'\0') - data)
                                                       : static_cast<size_t>(indicator) / sizeof(char16_t);
        text.append(QString::fromUtf16(buffer.data.get(), static_cast<qsizetype>(std::min(units, capacityUnits))));
        break;
    }
    // any stays false only when the first call already returned SQL_NO_DATA, which is read as
    // null.
    if (!any)
        return SqlValue::null(kind);
    return SqlValue(text);
}

Result<SqlValue> OdbcStatement::readBinary(int column)
{
    QByteArray bytes;
    // Bytes carry no NUL terminator, so every byte of the piece holds data.
    PieceBuffer<char> buffer(kFirstPieceBytes);
    bool any = false;
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(m_stmt, static_cast<SQLUSMALLINT>(column), SQL_C_BINARY, buffer.data.get(),
                                        static_cast<SQLLEN>(buffer.size), &indicator);
        if (rc == SQL_NO_DATA)
            break;
        Status status = check(rc, "get data");
        if (!status.ok())
            return Result<SqlValue>(status);
        if (indicator == SQL_NULL_DATA)
            return SqlValue::null(SqlValue::Kind::Binary);
        any = true;
        // Example: 100,000 bytes: the first piece takes 65,536, then a buffer of exactly 34,464
        // bytes takes the rest.
        if (rc == SQL_SUCCESS_WITH_INFO
            && (indicator == SQL_NO_TOTAL || static_cast<size_t>(indicator) > buffer.size)) {
            bytes.append(buffer.data.get(), static_cast<qsizetype>(buffer.size));
            if (indicator != SQL_NO_TOTAL)
                buffer = PieceBuffer<char>(static_cast<size_t>(indicator) - buffer.size);
            continue;
        }
        // The cap keeps the append inside the buffer.
        bytes.append(buffer.data.get(), static_cast<qsizetype>(std::min(static_cast<size_t>(indicator), buffer.size)));
        break;
    }
    if (!any)
        return SqlValue::null(SqlValue::Kind::Binary);
    return SqlValue(bytes);
}

Result<SqlValue> OdbcStatement::value(int column, SqlValue::Kind kind)
{
    if (!m_stmt)
        return Result<SqlValue>::failure(QStringLiteral("The connection is not open."), ErrorKind::ConnectionLost);
    SQLLEN indicator = 0;
    SQLRETURN rc = SQL_SUCCESS;
    switch (kind) {
    // A column asked for as Null is read as text, and its value is returned with the Text kind.
    case SqlValue::Kind::Null:
    case SqlValue::Kind::Text:
        return readText(column, SqlValue::Kind::Text);
    case SqlValue::Kind::Binary:
        return readBinary(column);
    case SqlValue::Kind::Int32: {
        SQLINTEGER v = 0;
        // Fixed-size C types take buffer length 0; the driver knows their size from the type.
        rc = SQLGetData(m_stmt, static_cast<SQLUSMALLINT>(column), SQL_C_SLONG, &v, 0, &indicator);
        if (Status s = check(rc, "get data"); !s.ok())
            return Result<SqlValue>(s);
        return indicator == SQL_NULL_DATA ? SqlValue::null(kind) : SqlValue(static_cast<int32_t>(v));
    }
    case SqlValue::Kind::Int64: {
        SQLBIGINT v = 0;
        rc = SQLGetData(m_stmt, static_cast<SQLUSMALLINT>(column), SQL_C_SBIGINT, &v, 0, &indicator);
        if (Status s = check(rc, "get data"); !s.ok())
            return Result<SqlValue>(s);
        return indicator == SQL_NULL_DATA ? SqlValue::null(kind) : SqlValue(static_cast<int64_t>(v));
    }
    case SqlValue::Kind::Double: {
        double v = 0;
        rc = SQLGetData(m_stmt, static_cast<SQLUSMALLINT>(column), SQL_C_DOUBLE, &v, 0, &indicator);
        if (Status s = check(rc, "get data"); !s.ok())
            return Result<SqlValue>(s);
        return indicator == SQL_NULL_DATA ? SqlValue::null(kind) : SqlValue(v);
    }
    case SqlValue::Kind::Timestamp: {
        SQL_TIMESTAMP_STRUCT v{};
        rc = SQLGetData(m_stmt, static_cast<SQLUSMALLINT>(column), SQL_C_TYPE_TIMESTAMP, &v, sizeof v, &indicator);
        if (Status s = check(rc, "get data"); !s.ok())
            return Result<SqlValue>(s);
        return indicator == SQL_NULL_DATA ? SqlValue::null(kind) : SqlValue(fromTimestamp(v));
    }
    }
    // Reached only for a kind value outside the enumerators.
    return Result<SqlValue>::failure(QStringLiteral("Unknown value kind."));
}

Result<QString> OdbcStatement::text(int column)
{
    Result<SqlValue> v = value(column, SqlValue::Kind::Text);
    if (!v.ok())
        return Result<QString>(v.status());
    // The null flag is dropped here: callers get only what toString gives for the value.
    return v.value().toString();
}

Result<QByteArray> OdbcStatement::bytes(int column)
{
    Result<SqlValue> v = value(column, SqlValue::Kind::Binary);
    if (!v.ok())
        return Result<QByteArray>(v.status());
    return v.value().toByteArray();
}

Result<int> OdbcStatement::columnCount()
{
    if (!m_stmt)
        return Result<int>::failure(QStringLiteral("The connection is not open."), ErrorKind::ConnectionLost);
    SQLSMALLINT count = 0;
    if (Status s = check(SQLNumResultCols(m_stmt, &count), "column count"); !s.ok())
        return Result<int>(s);
    return static_cast<int>(count);
}

Result<std::vector<OdbcColumn>> OdbcStatement::columns()
{
    Result<int> count = columnCount();
    if (!count.ok())
        return Result<std::vector<OdbcColumn>>(count.status());
    std::vector<OdbcColumn> result;
    for (int i = 1; i <= count.value(); ++i) {
        // A name longer than 511 units is cut; nameLength is not used to read it again.
        SQLWCHAR name[512] = {};
        SQLSMALLINT nameLength = 0;
        SQLSMALLINT type = 0;
        SQLULEN size = 0;
        SQLSMALLINT digits = 0;
        SQLSMALLINT nullable = SQL_NULLABLE_UNKNOWN;
        const SQLRETURN rc = SQLDescribeColW(m_stmt, static_cast<SQLUSMALLINT>(i), name, 512, &nameLength, &type,
                                             &size, &digits, &nullable);
        if (Status s = check(rc, "describe column"); !s.ok())
            return Result<std::vector<OdbcColumn>>(s);
        OdbcColumn column;
        column.name = odbctext::fromWideNul(name, 512);
        column.sqlType = type;
        column.columnSize = size;
        column.decimalDigits = digits;
        column.nullable = nullable;
        SQLLEN autoIncrement = SQL_FALSE;
        // Optional: when the driver gives no answer, the column keeps OdbcColumn's default.
        if (odbctext::succeeded(SQLColAttributeW(m_stmt, static_cast<SQLUSMALLINT>(i), SQL_COLUMN_AUTO_INCREMENT,
                                                 nullptr, 0, nullptr, &autoIncrement)))
            column.autoIncrement = autoIncrement == SQL_TRUE;
        result.push_back(std::move(column));
    }
    return result;
}

Result<int64_t> OdbcStatement::rowCount()
{
    if (!m_stmt)
        return Result<int64_t>::failure(QStringLiteral("The connection is not open."), ErrorKind::ConnectionLost);
    // A driver that does not write the count leaves -1, which ODBC also uses for a count it does
    // not know.
    SQLLEN rows = -1;
    if (Status s = check(SQLRowCount(m_stmt, &rows), "row count"); !s.ok())
        return Result<int64_t>(s);
    return static_cast<int64_t>(rows);
}

void OdbcStatement::closeCursor()
{
    // Closes the cursor only; the prepared SQL and bound parameters stay for another execute.
    if (m_stmt)
        SQLFreeStmt(m_stmt, SQL_CLOSE);
}
