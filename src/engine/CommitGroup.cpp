/*
 * Holds messages with their bound rows until they go to the target in one transaction, and commits
 * them through a RowSink with an optional CommitRecord. commit() first tries all members together.
 * A Refused failure discards the sink's rows, and with more than one member each member is then
 * written and committed alone. The Outcome then tells which members committed, which were refused
 * and what ended the rest. Indexes in an Outcome follow m_members after any putBack().
 */
#include "engine/CommitGroup.h"

#include "engine/CommitRecord.h"
#include "engine/RowSink.h"

#include <numeric>

void CommitGroup::add(HeldMessage message, RowParameters row)
{
    // The clock starts with the first member only, so ageMs() measures the oldest held row.
    if (m_members.empty())
        m_age.start();
    m_bytes += BoundBytes(row);
    m_members.push_back({std::move(message), std::move(row)});
}

void CommitGroup::putBack(std::vector<Member> members)
{
    // Empty input leaves the group as it was, clock included.
    if (members.empty())
        return;
    if (m_members.empty())
        m_age.start();
    for (Member& member : members) {
        member.writtenAgain = true;
        m_bytes += BoundBytes(member.row);
    }
    // Put-back members go in front: two put back before three added hold indexes 0-1, the added
    // ones 2-4.
    m_members.insert(m_members.begin(), std::make_move_iterator(members.begin()), std::make_move_iterator(members.end()));
}

std::vector<size_t> CommitGroup::remaining(const Outcome& outcome) const
{
    // Indexes named as committed or refused are done; the others, in rising order, are left. For 4
    // members with committed {0,1} and refused {2}, this gives {3}.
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

Status CommitGroup::commitMembers(RowSink& sink, const std::vector<size_t>& members, CommitRecord* record,
                                  Outcome& outcome) const
{
    // Pointers into m_members reach writeRows; rowIds keeps each row's journal id in the same
    // order for the record.
    std::vector<const RowParameters*> rows;
    std::vector<int> rowIds;
    for (const size_t member : members) {
        rows.push_back(&m_members[member].row);
        rowIds.push_back(m_members[member].message.saved.rowId);
    }
    if (Status written = sink.writeRows(rows); !written)
        return written;
    // With a record, prepareCommit hands the mark to noteFirst to be made durable first; without
    // one, the mark is an empty text.
    const auto noteFirst = [record, &rowIds](const QString& first) { return record->note(rowIds, first); };
    const Result<QString> mark = record ? sink.prepareCommit(noteFirst) : Result<QString>(QString());
    if (!mark)
        return mark.status();
    // The record is written before the commit and confirmed right after it: a process killed between
    // the two imports these rows again unless the mark tells that they committed; one killed before the
    // commit finds them not recorded.
    Status recorded = record ? record->prepare(rowIds, mark.value()) : Status::success();
    // A failed commit drops a record that was prepared, so no journal row claims rows the target
    // lacks.
    if (Status committed = sink.commitRows(); !committed) {
        if (record && recorded)
            record->drop();
        return committed;
    }
    if (record && recorded)
        recorded = record->confirm();
    // Only the first recording failure is kept. The rows still count as committed, since the
    // target has them.
    if (!recorded && outcome.recorded)
        outcome.recorded = std::move(recorded);
    outcome.committed.insert(outcome.committed.end(), members.begin(), members.end());
    return Status::success();
}

CommitGroup::Outcome CommitGroup::commit(RowSink& sink, CommitRecord* record) const
{
    Outcome outcome;
    if (m_members.empty())
        return outcome;
    std::vector<size_t> all(m_members.size());
    std::iota(all.begin(), all.end(), size_t(0));
    const Status together = commitMembers(sink, all, record, outcome);
    // Success, or a failure other than Refused, ends here with that status in rest; a failure
    // leaves nothing committed or refused.
    if (together || together.kind() != ErrorKind::Refused) {
        outcome.rest = together;
        return outcome;
    }
    // The refused transaction is discarded before any retry; if that fails, the link counts as
    // lost.
    if (const Status ended = sink.discardRows(); !ended) {
        outcome.rest = Status::failure(ended.error(), ErrorKind::ConnectionLost);
        return outcome;
    }
    if (m_members.size() == 1) {
        outcome.refused.push_back({0, together.error()});
        return outcome;
    }
    // Which row the target refused is not known: each is written alone.
    commitEachAlone(sink, record, outcome);
    return outcome;
}

void CommitGroup::commitEachAlone(RowSink& sink, CommitRecord* record, Outcome& outcome) const
{
    // A refusal is noted and discarded so the next member starts clean. Any other failure stops
    // the loop and leaves the later members to remaining().
    for (size_t member = 0; member < m_members.size(); ++member) {
        const Status alone = commitMembers(sink, {member}, record, outcome);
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
    // Reached only after every member was tried alone: no refusal means all rows went in singly
    // but not together.
    outcome.onlySingleRows = outcome.refused.empty();
}
