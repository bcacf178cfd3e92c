#pragma once

#include "base/Result.h"

#include <QString>

class OdbcConnection;

// One XA transaction on a MariaDB or MySQL target: prepared, it outlives its session and is listed by XA
// RECOVER until it commits or rolls back, so a commit whose answer was cut off can be asked about later.
class XaTransaction
{
public:
    enum class State { None, Active, Idle, Prepared };  // Idle: ended, not prepared

    State state() const { return m_state; }
    const QString& xid() const { return m_xid; }
    // The xids of ours begin with it (a gtrid holds at most 64 bytes).
    static QLatin1String prefix() { return QLatin1String("tavrolin-"); }

    Status begin(OdbcConnection& connection);
    Status prepare(OdbcConnection& connection);
    // A prepared transaction commits in the second phase, an active one in one.
    Status commit(OdbcConnection& connection);
    Status rollback(OdbcConnection& connection);
    // The connection went: an active transaction went with it, a prepared one stays on the server.
    void forget();

private:
    QString quoted() const;

    State m_state = State::None;
    QString m_xid;
};
