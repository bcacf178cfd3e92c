#pragma once

#include "base/Result.h"
#include "engine/HeldMessage.h"
#include "engine/RecordInserter.h"

#include <QElapsedTimer>
#include <QString>

#include <vector>

class CommitRecord;
class RowSink;

// The messages whose rows go to the target in one transaction, each held with its row. Committed whole:
// when the target refuses the rows together, each is written and committed alone, so that the refused
// one fails alone and the others are imported.
class CommitGroup
{
public:
    struct Member
    {
        HeldMessage message;
        RowParameters row;
        bool writtenAgain = false;  // put back once after its link broke
    };


    struct Outcome
    {
        std::vector<size_t> committed;  // the members in the target, in order
        struct Refusal
        {
            size_t member = 0;
            QString error;
        };
        std::vector<Refusal> refused;  // members whose row the target refused when written alone
        // What ended the remaining members (neither committed nor refused): a lost link, a time-out or
        // another failure; success when there are none.
        Status rest = Status::success();
        Status recorded = Status::success();  // the first failure to record committed members
        // Refused together and taken one by one: the target does not know INSERTs of several rows.
        bool onlySingleRows = false;

        bool allCommitted(size_t members) const { return committed.size() == members; }
    };

    void add(HeldMessage message, RowParameters row);
    // Members of an earlier group whose link broke, put before this group's, marked as written again.
    void putBack(std::vector<Member> members);
    bool empty() const { return m_members.empty(); }
    size_t size() const { return m_members.size(); }
    qint64 bytes() const { return m_bytes; }
    // Milliseconds since the first member was added.
    qint64 ageMs() const { return m_members.empty() ? 0 : m_age.elapsed(); }
    std::vector<Member>& members() { return m_members; }
    const std::vector<Member>& members() const { return m_members; }
    // The members not in outcome.committed nor refused, in order.
    std::vector<size_t> remaining(const Outcome& outcome) const;

    // The record (none: nothing recorded) takes the journal rows of the members of each commit.
    Outcome commit(RowSink& sink, CommitRecord* record) const;

private:
    // Writes and commits the members with their record; the failed call's status otherwise.
    Status commitMembers(RowSink& sink, const std::vector<size_t>& members, CommitRecord* record, Outcome& outcome) const;
    void commitEachAlone(RowSink& sink, CommitRecord* record, Outcome& outcome) const;

    std::vector<Member> m_members;
    qint64 m_bytes = 0;
    QElapsedTimer m_age;
};
