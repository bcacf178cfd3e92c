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
    if (const Status begun = m_db.connection().setAutoCommit(false); !begun)
        return begun;
    const Status counted = Journal(m_db, m_settings).countImports(rowIds, m_pending);
    if (!counted)
        drop();
    return counted;
}

Status JournalCounter::confirm()
{
    const auto guard = m_db.lock();
    return m_db.connection().commit();
}

void JournalCounter::drop()
{
    const auto guard = m_db.lock();
    if (!m_db.connection().rollback())
        m_db.close();
}
