/*
 * Wraps one ODBC connection handle. open allocates it from the shared environment, applies the
 * login timeout and read-only mode, connects without a prompt, and records the completed string
 * and whether text travels as utf8mb4. Blocking calls run inside a WatchedCall, which arms the
 * OdbcWatchdog with a deadline and disarms it when expiry is checked or when the call is
 * destroyed. The sockets that appeared during the connect are handed to the watchdog. timedOut
 * combines the open, call and watchdog timeouts; close rolls back if disconnecting fails and then
 * resets all state.
 */
#include "db/OdbcConnection.h"

#include "db/OdbcDiagnostics.h"
#include "db/OdbcEnvironment.h"
#include "db/OdbcStatement.h"
#include "db/OdbcText.h"
#include "db/OdbcWatchdog.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Uses the driver's diagnostics when there are any, and the fallback text otherwise.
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
    // Closing first frees this object's own handle. The exchanges leave the other object with a
    // null handle, so its destructor's close does nothing.
    if (this != &other) {
        close();
        m_dbc = std::exchange(other.m_dbc, nullptr);
        m_connected = std::exchange(other.m_connected, false);
        m_queryTimeout = std::exchange(other.m_queryTimeout, 0);
        m_callDeadline = std::exchange(other.m_callDeadline, 0);
        m_openTimedOut = std::exchange(other.m_openTimedOut, false);
        m_callTimedOut = std::exchange(other.m_callTimedOut, false);
        m_textAsUtf8 = std::exchange(other.m_textAsUtf8, false);
        m_watchdog = std::move(other.m_watchdog);
        m_completed = std::exchange(other.m_completed, QString());
    }
    return *this;
}

Status OdbcConnection::open(const QString& connectString, const OdbcConnectOptions& options)
{
    // Any earlier connection is closed first, so open can be called again on the same object.
    close();
    OdbcEnvironment& environment = OdbcEnvironment::instance();
    if (!environment.isValid())
        return Status::failure(QStringLiteral("The ODBC driver manager could not be initialised."));

    SQLHDBC dbc = SQL_NULL_HDBC;
    if (!odbctext::succeeded(SQLAllocHandle(SQL_HANDLE_DBC, environment.handle(), &dbc)))
        return Status::failure(QStringLiteral("The ODBC connection handle could not be allocated."));

    // A value of zero or less leaves the driver's own login timeout in place.
    if (options.loginTimeoutSeconds > 0)
        SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT,
                          reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(options.loginTimeoutSeconds)), 0);
    if (options.readOnly)
        SQLSetConnectAttr(dbc, SQL_ATTR_ACCESS_MODE, reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY), 0);

    m_callDeadline = options.callDeadlineSeconds;
    m_openTimedOut = false;
    m_callTimedOut = false;
    const auto started = std::chrono::steady_clock::now();
    std::vector<OdbcWatchdog::Socket> before;
    if (m_callDeadline > 0) {
        if (!m_watchdog)
            m_watchdog = std::make_unique<OdbcWatchdog>();
        // The sockets open before connecting are recorded so that the ones the connect adds can be
        // told apart afterwards.
        before = OdbcWatchdog::openSockets();
        m_watchdog->setSockets({}, before);
    }
    std::u16string in = odbctext::toWide(connectString);
    std::vector<SQLWCHAR> out(4096, 0);
    SQLSMALLINT outLength = 0;
    SQLRETURN rc = SQL_ERROR;
    bool expired = false;
    {
        // The inner scope ends the watched call, and with it the watchdog's arming, before any
        // diagnostics are read.
        WatchedCall call = watchCall(nullptr);
        rc = SQLDriverConnectW(dbc, nullptr, odbctext::wide(in), SQL_NTS, out.data(),
                               static_cast<SQLSMALLINT>(out.size()), &outLength, SQL_DRIVER_NOPROMPT);
        expired = call.expired();
    }
    if (expired || !odbctext::succeeded(rc)) {
        QString error = connectionError(dbc, QStringLiteral("The connection could not be opened."));
        if (expired)
            error = expiredText() + QLatin1Char(' ') + error;
        // With loginTimeoutSeconds 15, a failure after 16 s counts as TimedOut and one after 2 s
        // as ConnectionLost. An expired watchdog always counts as timed out.
        m_openTimedOut = expired
                         || (options.loginTimeoutSeconds > 0
                             && std::chrono::steady_clock::now() - started >= std::chrono::seconds(options.loginTimeoutSeconds));
        // The driver may have connected even though the watchdog expired, so it is disconnected
        // before the handle is freed.
        if (odbctext::succeeded(rc))
            SQLDisconnect(dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        return Status::failure(error, m_openTimedOut ? ErrorKind::TimedOut : ErrorKind::ConnectionLost);
    }
    if (m_watchdog) {
        // If the sockets before were {A,B} and are now {A,B,C}, the connection's own set is {C}.
        std::vector<OdbcWatchdog::Socket> own;
        for (const OdbcWatchdog::Socket& socket : OdbcWatchdog::openSockets())
            if (std::find(before.begin(), before.end(), socket) == before.end())
                own.push_back(socket);
        m_watchdog->setSockets(std::move(own));
    }
    m_dbc = dbc;
    m_connected = true;
    m_queryTimeout = options.queryTimeoutSeconds;
    m_completed = odbctext::fromWideNul(out.data(), static_cast<qsizetype>(out.size()));
    // This runs a statement on this connection, so m_dbc and m_connected must already be set.
    m_textAsUtf8 = speaksUtf8mb4();
    return Status::success();
}

bool OdbcConnection::speaksUtf8mb4()
{
    const QString dbms = dbmsName();
    if (!dbms.startsWith(QLatin1String("MariaDB"), Qt::CaseInsensitive)
        && !dbms.startsWith(QLatin1String("MySQL"), Qt::CaseInsensitive))
        return false;
    // UTF-8 text is read in the connection's character set, which the connection string may have chosen.
    OdbcStatement statement(*this);
    // Any failure to run or fetch the query counts as not utf8mb4.
    if (!statement.execute(QStringLiteral("SELECT @@character_set_client")) || !statement.fetch().valueOr(false))
        return false;
    return statement.text(1).valueOr(QString()) == QLatin1String("utf8mb4");
}

void OdbcConnection::close()
{
    if (!m_dbc)
        return;
    // A driver refuses to disconnect while a transaction is open; it is rolled back, or the connection
    // (and its locks) would outlive the handle we drop.
    if (m_connected && !odbctext::succeeded(SQLDisconnect(m_dbc))) {
        // The driver refused to disconnect, so the transaction is rolled back and the disconnect
        // retried.
        SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_ROLLBACK);
        SQLDisconnect(m_dbc);
    }
    SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
    m_dbc = nullptr;
    m_connected = false;
    m_textAsUtf8 = false;
    m_completed.clear();
    // The watchdog itself is kept, so a later open reuses it.
    if (m_watchdog)
        m_watchdog->setSockets({});
}

// A null watchdog makes an unwatched call.
OdbcConnection::WatchedCall::WatchedCall(OdbcWatchdog* watchdog, std::chrono::milliseconds deadline, void* statement)
    : m_watchdog(watchdog)
{
    if (m_watchdog)
        m_watchdog->arm(deadline, statement);
}

OdbcConnection::WatchedCall::~WatchedCall()
{
    // Disarms the watchdog if expired was never called.
    expired();
}

// Only the first call disarms and records the result; later calls, such as the one from the
// destructor, return the stored result.
bool OdbcConnection::WatchedCall::expired()
{
    if (m_watchdog)
        m_expired = m_watchdog->disarm();
    m_watchdog = nullptr;
    return m_expired;
}

OdbcConnection::WatchedCall OdbcConnection::watchCall(void* statement, qint64 bytesSent) const
{
    using namespace std::chrono;
    // The deadline grows by 1 ms per 100 bytes sent, so 10 s and 500000 bytes give 15000 ms.
    const milliseconds deadline = seconds(m_callDeadline) + milliseconds(bytesSent / 100);
    return WatchedCall(m_callDeadline > 0 ? m_watchdog.get() : nullptr, deadline, statement);
}

bool OdbcConnection::timedOut() const
{
    return m_openTimedOut || m_callTimedOut || (m_watchdog && m_watchdog->expired());
}

void OdbcConnection::noteFailedCall(std::chrono::steady_clock::duration took)
{
    // A failure that took at least the query timeout counts as one, e.g. 31 s against a 30 s
    // timeout.
    if (m_queryTimeout > 0 && took >= std::chrono::seconds(m_queryTimeout))
        m_callTimedOut = true;
}

QString OdbcConnection::expiredText() const
{
    return QStringLiteral("The database did not answer within %1 s; the connection was dropped.").arg(m_callDeadline);
}

QString OdbcConnection::infoText(unsigned short infoType) const
{
    if (!isOpen())
        return QString();
    std::vector<SQLWCHAR> buffer(512, 0);
    SQLSMALLINT length = 0;
    // The buffer length is passed in bytes; the result is empty when the connection is closed or
    // the call fails.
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
    // A blank quote character trims to empty, and the name is then returned as is. With '"', the
    // name a"b becomes "a""b".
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
        return Status::failure(QStringLiteral("The connection is not open."), ErrorKind::ConnectionLost);
    const SQLRETURN rc = SQLSetConnectAttr(
        m_dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF), 0);
    if (!odbctext::succeeded(rc))
        return Status::failure(connectionError(m_dbc, QStringLiteral("The commit mode could not be changed.")));
    return Status::success();
}

Status OdbcConnection::endTransaction(bool commitWork)
{
    if (!isOpen())
        return Status::failure(QStringLiteral("The connection is not open."), ErrorKind::ConnectionLost);
    const auto started = std::chrono::steady_clock::now();
    WatchedCall call = watchCall(nullptr);
    const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, m_dbc, commitWork ? SQL_COMMIT : SQL_ROLLBACK);
    // Expiry is checked before rc, because once the watchdog has dropped the connection rc no
    // longer says anything useful.
    if (call.expired())
        return Status::failure(expiredText(), ErrorKind::TimedOut);
    if (!odbctext::succeeded(rc)) {
        noteFailedCall(std::chrono::steady_clock::now() - started);
        // A call that took too long is reported as TimedOut; any other failure is classified from
        // the connection's diagnostics.
        const ErrorKind kind = timedOut() ? ErrorKind::TimedOut
                                          : OdbcDiagnostics::kindOf(OdbcDiagnostics::HandleKind::Connection, m_dbc);
        return Status::failure(connectionError(m_dbc, QStringLiteral("The transaction could not be ended.")), kind);
    }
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
        return Status::failure(QStringLiteral("The connection is not open."), ErrorKind::ConnectionLost);
    // The statement exists only for this one call.
    OdbcStatement statement(*this);
    return statement.execute(sql);
}
