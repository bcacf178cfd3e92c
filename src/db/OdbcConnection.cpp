#include "db/OdbcConnection.h"

#include "db/OdbcDiagnostics.h"
#include "db/OdbcEnvironment.h"
#include "db/OdbcStatement.h"
#include "db/OdbcText.h"

#include <utility>
#include <vector>

namespace {

QString connectionError(SQLHDBC dbc, const QString& fallback)
{
    const QString text = OdbcDiagnostics::collect(OdbcDiagnostics::HandleKind::Connection, dbc);
    return text.isEmpty() ? fallback : text;
}

}  // namespace

OdbcConnection::OdbcConnection()
{
    // The environment must outlive every connection, also connections held by static objects.
    OdbcEnvironment::instance();
}

OdbcConnection::~OdbcConnection()
{
    close();
}

OdbcConnection::OdbcConnection(OdbcConnection&& other) noexcept
{
    *this = std::move(other);
}

OdbcConnection& OdbcConnection::operator=(OdbcConnection&& other) noexcept
{
    if (this != &other) {
        close();
        m_dbc = std::exchange(other.m_dbc, nullptr);
        m_connected = std::exchange(other.m_connected, false);
        m_queryTimeout = std::exchange(other.m_queryTimeout, 0);
        m_completed = std::exchange(other.m_completed, QString());
    }
    return *this;
}

Status OdbcConnection::open(const QString& connectString, const OdbcConnectOptions& options)
{
    close();
    OdbcEnvironment& environment = OdbcEnvironment::instance();
    if (!environment.isValid())
        return Status::failure(QStringLiteral("The ODBC driver manager could not be initialised."));

    SQLHDBC dbc = SQL_NULL_HDBC;
    if (!odbctext::succeeded(SQLAllocHandle(SQL_HANDLE_DBC, environment.handle(), &dbc)))
        return Status::failure(QStringLiteral("The ODBC connection handle could not be allocated."));

    if (options.loginTimeoutSeconds > 0)
        SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT,
                          reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(options.loginTimeoutSeconds)), 0);
    if (options.readOnly)
        SQLSetConnectAttr(dbc, SQL_ATTR_ACCESS_MODE, reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY), 0);

    std::u16string in = odbctext::toWide(connectString);
    std::vector<SQLWCHAR> out(4096, 0);
    SQLSMALLINT outLength = 0;
    const SQLRETURN rc = SQLDriverConnectW(dbc, nullptr, odbctext::wide(in), SQL_NTS, out.data(),
                                           static_cast<SQLSMALLINT>(out.size()), &outLength, SQL_DRIVER_NOPROMPT);
    if (!odbctext::succeeded(rc)) {
        const QString error = connectionError(dbc, QStringLiteral("The connection could not be opened."));
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        return Status::failure(error);
    }
    m_dbc = dbc;
    m_connected = true;
    m_queryTimeout = options.queryTimeoutSeconds;
    m_completed = odbctext::fromWideNul(out.data(), static_cast<qsizetype>(out.size()));
    return Status::success();
}

void OdbcConnection::close()
{
    if (!m_dbc)
        return;
    // A driver refuses to disconnect while a transaction is open; it is rolled back, or the connection
    // (and its locks) would outlive the handle we drop.
    if (m_connected && !odbctext::succeeded(SQLDisconnect(m_dbc))) {
        SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_ROLLBACK);
        SQLDisconnect(m_dbc);
    }
    SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
    m_dbc = nullptr;
    m_connected = false;
    m_completed.clear();
}

QString OdbcConnection::infoText(unsigned short infoType) const
{
    if (!isOpen())
        return QString();
    std::vector<SQLWCHAR> buffer(512, 0);
    SQLSMALLINT length = 0;
    const SQLRETURN rc = SQLGetInfoW(m_dbc, infoType, buffer.data(),
                                     static_cast<SQLSMALLINT>(buffer.size() * sizeof(SQLWCHAR)), &length);
    if (!odbctext::succeeded(rc))
        return QString();
    return odbctext::fromWideNul(buffer.data(), static_cast<qsizetype>(buffer.size()));
}

QString OdbcConnection::identifierQuoteChar() const
{
    return infoText(SQL_IDENTIFIER_QUOTE_CHAR);
}

QString OdbcConnection::driverName() const
{
    return infoText(SQL_DRIVER_NAME);
}

QString OdbcConnection::dbmsName() const
{
    return infoText(SQL_DBMS_NAME);
}

QString OdbcConnection::quoteIdentifier(const QString& name) const
{
    const QString quote = identifierQuoteChar().trimmed();
    if (quote.isEmpty())
        return name;
    QString inner = name;
    inner.replace(quote, quote + quote);
    return quote + inner + quote;
}

Status OdbcConnection::setAutoCommit(bool on)
{
    if (!isOpen())
        return Status::failure(QStringLiteral("The connection is not open."));
    const SQLRETURN rc = SQLSetConnectAttr(
        m_dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF), 0);
    if (!odbctext::succeeded(rc))
        return Status::failure(connectionError(m_dbc, QStringLiteral("The commit mode could not be changed.")));
    return Status::success();
}

Status OdbcConnection::endTransaction(bool commitWork)
{
    if (!isOpen())
        return Status::failure(QStringLiteral("The connection is not open."));
    const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, m_dbc, commitWork ? SQL_COMMIT : SQL_ROLLBACK);
    if (!odbctext::succeeded(rc))
        return Status::failure(connectionError(m_dbc, QStringLiteral("The transaction could not be ended.")));
    return Status::success();
}

Status OdbcConnection::commit()
{
    return endTransaction(true);
}

Status OdbcConnection::rollback()
{
    return endTransaction(false);
}

Status OdbcConnection::execute(const QString& sql)
{
    if (!isOpen())
        return Status::failure(QStringLiteral("The connection is not open."));
    OdbcStatement statement(*this);
    return statement.execute(sql);
}
