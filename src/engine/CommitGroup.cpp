#include "engine/CommitGroup.h"

#include "engine/RowSink.h"

#include <numeric>

void CommitGroup::add(HeldMessage message, RowParameters row)
{
    if (m_members.empty())
        m_age.start();
    m_bytes += BoundBytes(row);
    m_members.push_back({std::move(message), std::move(row)});
}

void CommitGroup::putBack(std::vector<Member> members)
{
    if (members.empty())
        return;
    if (m_members.empty())
        m_age.start();
    for (Member& member : members) {
        member.writtenAgain = true;
        m_bytes += BoundBytes(member.row);
    }
    m_members.insert(m_members.begin(), std::make_move_iterator(members.begin()), std::make_move_iterator(members.end()));
}

std::vector<size_t> CommitGroup::remaining(const Outcome& outcome) const
{
    std::vector<bool> done(m_members.size(), false);
    for (const size_t member : outcome.committed)
        done[member] = true;
    for (const Outcome::Refusal& refusal : outcome.refused)
        done[refusal.member] = true;
    std::vector<size_t> left;
    for (size_t i = 0; i < done.size(); ++i) {
        if (!done[i])
            left.push_back(i);
    }
    return left;
}

Status CommitGroup::commitMembers(RowSink& sink, const std::vector<size_t>& members, const AfterCommit& afterCommit,
                                  Outcome& outcome) const
{
    std::vector<const RowParameters*> rows;
    for (const size_t member : members)
        rows.push_back(&m_members[member].row);
    Status done = sink.writeRows(rows);
    if (done)
        done = sink.commitRows();
    if (!done)
        return done;
    // Nothing between the commit and its record: a process killed there imports these rows again.
    if (afterCommit) {
        if (Status recorded = afterCommit(members); !recorded && outcome.afterCommit)
            outcome.afterCommit = std::move(recorded);
    }
    outcome.committed.insert(outcome.committed.end(), members.begin(), members.end());
    return done;
}

CommitGroup::Outcome CommitGroup::commit(RowSink& sink, const AfterCommit& afterCommit) const
{
    Outcome outcome;
    if (m_members.empty())
        return outcome;
    std::vector<size_t> all(m_members.size());
    std::iota(all.begin(), all.end(), size_t(0));
    const Status together = commitMembers(sink, all, afterCommit, outcome);
    if (together || together.kind() != ErrorKind::Refused) {
        outcome.rest = together;
        return outcome;
    }
    if (const Status ended = sink.discardRows(); !ended) {
        outcome.rest = Status::failure(ended.error(), ErrorKind::ConnectionLost);
        return outcome;
    }
    if (m_members.size() == 1) {
        outcome.refused.push_back({0, together.error()});
        return outcome;
    }
    // Which row the target refused is not known: each is written alone.
    commitEachAlone(sink, afterCommit, outcome);
    return outcome;
}

void CommitGroup::commitEachAlone(RowSink& sink, const AfterCommit& afterCommit, Outcome& outcome) const
{
    for (size_t member = 0; member < m_members.size(); ++member) {
        const Status alone = commitMembers(sink, {member}, afterCommit, outcome);
        if (alone)
            continue;
        if (alone.kind() != ErrorKind::Refused) {
            outcome.rest = alone;
            return;
        }
        outcome.refused.push_back({member, alone.error()});
        if (const Status ended = sink.discardRows(); !ended) {
            outcome.rest = Status::failure(ended.error(), ErrorKind::ConnectionLost);
            return;
        }
    }
    outcome.onlySingleRows = outcome.refused.empty();
}
