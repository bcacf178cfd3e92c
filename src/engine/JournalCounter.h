#pragma once

#include "engine/CommitRecord.h"
#include "engine/Journal.h"
#include "store/ConfigDatabase.h"

class AppSettings;

// The journal's count of imported rows, on a configuration database connection of its own: the count is
// written in a transaction of that connection before the target's commit and committed right after it,
// so that between the target's commit and the journal's durable record there is only the append of a
// few pages to the journal's write-ahead log. Its own connection keeps the other threads' reads going
// while the transaction waits for the target; a write of theirs waits for it.
class JournalCounter : public CommitRecord
{
public:
    // pending: the step on the server each counted message waits for.
    JournalCounter(AppSettings& settings, PendingStep pending);

    Status note(const std::vector<int>& rowIds, const QString& commitMark) override;
    Status prepare(const std::vector<int>& rowIds, const QString& commitMark) override;
    Status confirm() override;
    void drop() override;

private:
    AppSettings& m_settings;
    PendingStep m_pending;
    ConfigDatabase m_db;
};
