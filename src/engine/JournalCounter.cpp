#include "engine/JournalCounter.h"

JournalCounter::JournalCounter(AppSettings& settings, PendingStep pending) : m_settings(settings), m_pending(pending)
{
    m_db.setConnectString(configDatabase().connectString());
}

Status JournalCounter::note(const std::vector<int>& rowIds, const QString& commitMark)
{
    const auto guard = m_db.lock();
    if (!m_db.open())
        return Status::failure(QStringLiteral("message journal unavailable: ") + m_db.lastOpenError());
    if (const Status marked = Journal(m_db, m_settings).markCommit(rowIds, commitMark); !marked)
        return marked;
    // Whatever the journal's sync setting: a later run must find every transaction this mark may leave.
    return m_db.syncToDisk();
}

Status JournalCounter::prepare(const std::vector<int>& rowIds, const QString& commitMark)
{
    const auto guard = m_db.lock();
    if (!m_db.open())
        return Status::failure(QStringLiteral("message journal unavailable: ") + m_db.lastOpenError());
    // The mark is committed on its own, so that it outlives a kill between the two commits.
    if (!commitMark.isEmpty()) {
        if (const Status marked = Journal(m_db, m_settings).markCommit(rowIds, commitMark); !marked)
            return marked;
    }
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
