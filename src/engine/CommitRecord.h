#pragma once

#include "base/Result.h"

#include <QString>

#include <vector>

// What records the messages a target's commit took, by their journal rows: written before that commit,
// made durable right after it, dropped when it failed. A commit mark (RowSink::prepareCommit) is made
// durable before the commit, so that a later run can ask the target about a commit whose record was
// cut off.
class CommitRecord
{
public:
    virtual ~CommitRecord() = default;

    // Makes the mark durable at once, before the transaction is prepared (see RowSink::prepareCommit).
    virtual Status note(const std::vector<int>& rowIds, const QString& commitMark) = 0;

    virtual Status prepare(const std::vector<int>& rowIds, const QString& commitMark) = 0;
    virtual Status confirm() = 0;
    virtual void drop() = 0;
};
