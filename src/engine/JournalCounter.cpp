#include "engine/JournalCounter.h"

JournalCounter::JournalCounter(AppSettings& settings, PendingStep pending) : m_settings(settings), m_pending(pending)
{
    m_db.setConnectString(configDatabase().connectString());
}

Status JournalCounter::prepare(const std::vector<int>& rowIds)
{
    const auto guard = m_db.lock();
    if (!m_db.open())
        return Status::failure(QStringLiteral("message journal unavailable: ") + m_db.lastOpenError());
    // The journal's write lock is taken here, before the target's commit, so that the commit after it
    // waits for nothing.
    if (const Status begun = m_db.connection().execute(QStringLiteral("BEGIN IMMEDIATE")); !begun)
        return begun;
    const Status counted = Journal(m_db, m_settings).countImports(rowIds, m_pending);
    if (!counted)
        drop();
    return counted;
}

Status JournalCounter::confirm()
{
    const auto guard = m_db.lock();
    const Status committed = m_db.connection().execute(QStringLiteral("COMMIT"));
    if (!committed)
        drop();
    return committed;
}

void JournalCounter::drop()
{
    const auto guard = m_db.lock();
    if (!m_db.connection().execute(QStringLiteral("ROLLBACK")))
        m_db.close();  // a transaction that cannot be ended goes with its connection
}
