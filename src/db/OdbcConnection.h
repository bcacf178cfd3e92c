#pragma once

#include "base/Result.h"

#include <QString>

#include <chrono>
#include <memory>

class OdbcWatchdog;

// Options of one open.
struct OdbcConnectOptions
{
    bool readOnly = false;  // SQL_MODE_READ_ONLY: a hint that not every driver enforces
    int loginTimeoutSeconds = 0;  // 0: the driver's default
    int queryTimeoutSeconds = 0;  // applied to every statement made on the connection; 0: none
    // A frozen server answers neither the call nor the driver's time-outs: past this a watchdog ends the
    // open or the statement by dropping the connection (OdbcWatchdog); 0: no watchdog.
    int callDeadlineSeconds = 0;
};

// One ODBC connection (SQLHDBC), opened with a connection string and never with a driver dialog.
// Not thread-safe: one thread at a time uses a connection and its statements.
class OdbcConnection
{
public:
    OdbcConnection();
    ~OdbcConnection();
    OdbcConnection(const OdbcConnection&) = delete;
    OdbcConnection& operator=(const OdbcConnection&) = delete;
    // Hands an open connection on; the source is left closed.
    OdbcConnection(OdbcConnection&& other) noexcept;
    OdbcConnection& operator=(OdbcConnection&& other) noexcept;

    // Opens with SQLDriverConnectW (no prompt). An open connection is closed first. The failure text
    // holds the driver's diagnostics; it never contains the connection string.
    Status open(const QString& connectString, const OdbcConnectOptions& options = {});
    void close();
    bool isOpen() const { return m_dbc != nullptr && m_connected; }

    // The connection string the driver completed (passwords not masked: never log it unmasked).
    const QString& completedConnectString() const { return m_completed; }

    // SQLGetInfoW answers; empty text when the driver does not say.
    QString identifierQuoteChar() const;  // SQL_IDENTIFIER_QUOTE_CHAR; " " means none
    QString driverName() const;           // SQL_DRIVER_NAME
    QString dbmsName() const;             // SQL_DBMS_NAME

    // Quotes an identifier with the driver's quote character, doubling that character inside.
    // With no quote character the name is returned unchanged.
    QString quoteIdentifier(const QString& name) const;

    // Transactions (auto-commit is on after open).
    Status setAutoCommit(bool on);
    Status commit();
    Status rollback();

    // Runs one statement without parameters and without a result.
    Status execute(const QString& sql);

    int queryTimeoutSeconds() const { return m_queryTimeout; }
    // Text parameters go as UTF-8 (SQL_C_CHAR) rather than UTF-16: the MariaDB driver reads past the end of
    // a UTF-16 parameter whose units end in the bytes D8-DB, and stores what it finds there.
    bool bindsTextAsUtf8() const { return m_textAsUtf8; }
    void* handle() const { return m_dbc; }

    // One call watched by the connection's watchdog (nothing without one) while it lives; a call that
    // sends bytes gets their time at 100 KB/s on top of the deadline.
    class WatchedCall
    {
    public:
        WatchedCall(OdbcWatchdog* watchdog, std::chrono::milliseconds deadline, void* statement);
        ~WatchedCall();
        WatchedCall(const WatchedCall&) = delete;
        WatchedCall& operator=(const WatchedCall&) = delete;
        // Ends the watch: true when the deadline passed and the watchdog ended the call.
        bool expired();

    private:
        OdbcWatchdog* m_watchdog;
        bool m_expired = false;
    };
    WatchedCall watchCall(void* statement, qint64 bytesSent = 0) const;
    // Whether the last open took its whole login time-out, a call failed only after its whole query
    // time-out, or the watchdog ended the last watched call: the server does not answer (or a lock is
    // held), and trying again costs the same wait.
    bool timedOut() const;
    // A call failed after running for took: past the query time-out the driver's own time-out ended it
    // (the SQLite driver's lock wait has no other), which counts as timed out.
    void noteFailedCall(std::chrono::steady_clock::duration took);
    // The failure text of a call the watchdog ended.
    QString expiredText() const;

private:
    Status endTransaction(bool commit);
    bool speaksUtf8mb4();
    QString infoText(unsigned short infoType) const;

    void* m_dbc = nullptr;
    bool m_connected = false;
    int m_queryTimeout = 0;
    int m_callDeadline = 0;
    bool m_openTimedOut = false;
    bool m_callTimedOut = false;
    bool m_textAsUtf8 = false;
    std::unique_ptr<OdbcWatchdog> m_watchdog;
    QString m_completed;
};
