#pragma once

#include "base/Result.h"

#include <QString>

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

    // The mark of the open transaction; empty without marks. A failure leaves the transaction aborted.
    Result<QString> current(OdbcConnection& connection) const;
    // The mark of a prepared XA transaction: its xid and the session that prepared it.
    QString xaMark(const QString& xid) const;
    // Asks the server, in a transaction of its own that is rolled back, about a mark taken earlier. A
    // transaction still running is asked about again for a while (a killed client's session ends first).
    // An XA transaction left prepared by a session that has ended is committed by the question.
    MarkedCommit outcome(OdbcConnection& connection, const QString& mark) const;

private:
    MarkedCommit xaOutcome(OdbcConnection& connection, const QString& xid, qlonglong session) const;

    bool m_xa = false;
    QString m_session;  // the XA connection's id, which its marks name
    QString m_server;  // "<system identifier>/<database>", empty without marks
};
