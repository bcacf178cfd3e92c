/*
 * Drives one XA transaction through its statements: START, END, PREPARE, then COMMIT or ROLLBACK.
 * m_state records how far the server has taken it, so that commit and rollback send only the
 * statements still due.
 */
#include "engine/XaTransaction.h"

#include "db/OdbcConnection.h"

#include <QUuid>

QString XaTransaction::quoted() const
{
    return QLatin1Char('\'') + m_xid + QLatin1Char('\'');  // prefix and hex digits only
}

Status XaTransaction::begin(OdbcConnection& connection)
{
    // A fresh xid each time: the 9-character prefix and 32 hex digits make 41 bytes, within the 64
    // a gtrid allows.
    m_xid = prefix() + QUuid::createUuid().toString(QUuid::Id128);
    const Status begun = connection.execute(QStringLiteral("XA START ") + quoted());
    // A failed XA START leaves the state None, so commit and rollback then send nothing.
    m_state = begun ? State::Active : State::None;
    return begun;
}

Status XaTransaction::prepare(OdbcConnection& connection)
{
    if (m_state != State::Active)
        return Status::failure(QStringLiteral("No XA transaction is active."));
    if (const Status ended = connection.execute(QStringLiteral("XA END ") + quoted()); !ended)
        return ended;
    m_state = State::Idle;
    const Status prepared = connection.execute(QStringLiteral("XA PREPARE ") + quoted());
    // A failed PREPARE leaves the state Idle, so a later commit uses ONE PHASE and a rollback
    // skips XA END.
    if (prepared)
        m_state = State::Prepared;
    return prepared;
}

Status XaTransaction::commit(OdbcConnection& connection)
{
    if (m_state == State::Active) {
        if (const Status ended = connection.execute(QStringLiteral("XA END ") + quoted()); !ended)
            return ended;
        m_state = State::Idle;
    }
    if (m_state == State::None)
        return Status::success();
    const QLatin1String phase(m_state == State::Idle ? " ONE PHASE" : "");
    const Status committed = connection.execute(QStringLiteral("XA COMMIT ") + quoted() + phase);
    // On failure the state stays as it was after any XA END, so a rollback can still follow.
    if (committed)
        m_state = State::None;
    return committed;
}

Status XaTransaction::rollback(OdbcConnection& connection)
{
    if (m_state == State::None)
        return Status::success();
    Status done = Status::success();
    if (m_state == State::Active)
        done = connection.execute(QStringLiteral("XA END ") + quoted());
    if (done)
        m_state = State::Idle;
    if (done)
        done = connection.execute(QStringLiteral("XA ROLLBACK ") + quoted());
    if (done)
        m_state = State::None;
    return done;
}

void XaTransaction::forget()
{
    // No statement is sent; with the state None, later commit and rollback calls return success at
    // once.
    m_state = State::None;
    m_xid.clear();
}
