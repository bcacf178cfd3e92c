#pragma once

#include "base/Result.h"

#include <QString>

#include <functional>

class OdbcConnection;

// What a target said of a transaction named by its mark.
enum class MarkedCommit { Committed, NotCommitted, Unknown };

// Marks by which a target server can tell after a crash whether a transaction of ours committed:
// PostgreSQL's transaction ids, or the xids of MariaDB's (and MySQL's) prepared XA transactions, qualified
// by the server and the database, so that a mark taken on one server is never answered by another. Other
// targets give no marks.
class TransactionMarks
{
public:
    // Learns whether the open connection's server keeps transaction status, with auto-commit on.
    void learn(OdbcConnection& connection);
    void forget() { m_server.clear(); }
    bool available() const { return !m_server.isEmpty(); }
    // The target's transactions are XA transactions, marked once prepared (see XaTransaction).
    bool usesXa() const { return available() && m_xa; }

    // The mark of the open transaction, which wrote rows rows; empty without marks. A failure leaves the
    // transaction aborted.
    Result<QString> current(OdbcConnection& connection, int rows) const;
    // Proof, on the connection that committed it, that the marked transaction committed: a driver may
    // report a commit as done when the server went away before it (the transaction is then lost).
    Status confirm(OdbcConnection& connection, const QString& mark) const;
    // The mark of an XA transaction about to be prepared: its xid, the session and the server's start. It
    // is recorded before the prepare, so that a later run finds a transaction a cut prepare left behind.
    QString xaMark(const QString& xid) const;
    // The same mark once the prepare succeeded: from then on a transaction that is gone committed.
    static QString preparedXaMark(const QString& mark) { return mark + QLatin1String(" prepared"); }
    // Asks the server, in a transaction of its own that is rolled back, about a mark taken earlier. A
    // transaction still running is asked about again for a while (a killed client's session ends first).
    // An XA transaction left prepared by a session that has ended is committed by the question.
    // PostgreSQL hands out again the ids of transactions that a crash cut off, so a mark taken before the
    // server last started or recovered is answered only by its rows: holdsRows tells whether the table
    // holds exactly the given number of rows whose xmin lies in the transaction's range of 32-bit ids
    // (first to last, across the wrap; the driver writes each statement in a subtransaction, which has an
    // id of its own), the message's among them.
    using RowsOfTransaction = std::function<bool(qint64 firstId, qint64 lastId, int rows)>;
    MarkedCommit outcome(OdbcConnection& connection, const QString& mark, const RowsOfTransaction& holdsRows) const;

private:
    struct PostgresMark
    {
        qlonglong id = 0;  // 0: not a mark of this server's
        QString serverStart;  // empty in a mark of an earlier version
        int rows = 0;
        qint64 lastId = -1;  // 32-bit: the last id the transaction took, after every row it wrote
    };
    PostgresMark postgresMark(const QString& mark) const;
    MarkedCommit postgresOutcome(OdbcConnection& connection, const QString& mark,
                                 const RowsOfTransaction& holdsRows) const;
    struct XaMark
    {
        QString xid;  // empty: not a mark of this server's
        qlonglong session = 0;
        QString serverStart;  // empty in a mark of an earlier version
        bool prepared = false;
    };
    XaMark xaMarkParts(const QString& mark) const;
    MarkedCommit xaOutcome(OdbcConnection& connection, const XaMark& mark) const;

    bool m_xa = false;
    QString m_session;  // the XA connection's id, which its marks name
    QString m_server;  // "<system identifier>/<database>", empty without marks
    // Changes with every start (MariaDB, MySQL: in seconds since 1970), and PostgreSQL's with every recovery
    // from a crash: the server may hand out again the session ids or transaction ids that marks name.
    QString m_serverStart;
};
