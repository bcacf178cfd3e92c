/*
 * Drives CommitGroup::commit against a scripted RowSink and a recording CommitRecord, and checks
 * which members end up committed, refused or left over. A group first goes to the sink in one
 * write and one commit. When the sink refuses a row, the other members are tried one per commit
 * and the refused member is reported once. A lost link, a commit time-out or a failed roll-back
 * stops the group, and remaining() then holds the members that were neither committed nor refused.
 * Member numbers double as journal row ids, so the record's calls show which commits were
 * confirmed.
 */
#include "engine/CommitGroup.h"
#include "engine/CommitRecord.h"
#include "engine/RowSink.h"

#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// A target that takes rows named by their one value, refusing the ones it is told to, losing its link
// or timing out where it is told to.
class FakeTarget : public RowSink
{
public:
    // Names, taken from a row's first value, that writeRows answers with Refused; rows of the same
    // call ahead of the refused one stay pending.
    QSet<QString> refusedRows;
    // Number of writeRows calls that get through before the link drops; with 2, the first two
    // calls pass and the third fails, after which every write fails with ConnectionLost.
    int writesBeforeLoss = -1;  // -1: never lost
    // When set, commitRows fails with TimedOut, commits nothing and leaves the fake closed for
    // later writes.
    bool commitTimesOut = false;
    // When set, discardRows still clears the pending rows but then fails and closes the fake.
    bool discardFails = false;

    // Names in the order that commits took them; writes counts the calls that got past the loss
    // check, refused ones included, and commits counts only successful commits.
    QStringList committed;
    int writes = 0;
    int commits = 0;

    Status writeRows(const std::vector<const RowParameters*>& rows) override
    {
        if (m_gone)
            return Status::failure(QStringLiteral("not open"), ErrorKind::ConnectionLost);
        if (writesBeforeLoss >= 0 && writes >= writesBeforeLoss) {
            m_gone = true;
            // Pending rows vanish with the link, so a later commit cannot take them.
            m_pending.clear();
            return Status::failure(QStringLiteral("server closed the connection"), ErrorKind::ConnectionLost);
        }
        ++writes;
        for (const RowParameters* row : rows) {
            const QString name = row->front().value.toString();
            if (refusedRows.contains(name))
                return Status::failure(QStringLiteral("value too long: ") + name, ErrorKind::Refused);
            m_pending << name;
        }
        return Status::success();
    }
    Status commitRows() override
    {
        if (commitTimesOut) {
            m_gone = true;
            return Status::failure(QStringLiteral("no answer"), ErrorKind::TimedOut);
        }
        ++commits;
        committed << m_pending;
        m_pending.clear();
        return Status::success();
    }
    Status discardRows() override
    {
        // Clearing before the failure check means rows written ahead of a refused one never reach
        // committed, even when the roll-back fails.
        m_pending.clear();
        if (discardFails) {
            m_gone = true;
            return Status::failure(QStringLiteral("no connection"), ErrorKind::Failed);
        }
        return Status::success();
    }

private:
    QStringList m_pending;
    bool m_gone = false;
};

// Builds one member per name, each with a single parameter whose value is that name, which is what
// FakeTarget reads to decide refusals.
CommitGroup groupOf(const QStringList& names)
{
    CommitGroup group;
    for (const QString& name : names) {
        HeldMessage message;
        message.saved.rowId = int(group.size());  // journal row = member number, for the checks
        group.add(std::move(message), RowParameters{RowParameter{1, SqlValue(name), {}, 0}});
    }
    return group;
}

// Records the journal rows of each commit: prepared before it, confirmed after it.
class Counted : public CommitRecord
{
public:
    std::vector<std::vector<int>> calls;  // the confirmed ones
    int dropped = 0;

    // note is accepted and ignored, so only prepare, confirm and drop show up in the checks.
    Status note(const std::vector<int>& /*rowIds*/, const QString& /*commitMark*/) override { return Status::success(); }
    Status prepare(const std::vector<int>& rowIds, const QString& /*commitMark*/) override
    {
        m_prepared = rowIds;
        return Status::success();
    }
    Status confirm() override
    {
        // Moves the prepared ids into calls and empties them, so each confirm records exactly one
        // commit.
        calls.push_back(std::exchange(m_prepared, {}));
        return Status::success();
    }
    void drop() override
    {
        ++dropped;
        m_prepared.clear();
    }
    CommitRecord* record() { return this; }

private:
    std::vector<int> m_prepared;
};

}  // namespace

TEST(CommitGroup, AGroupTheTargetTakesIsWrittenAndCountedInOneCommit)
{
    FakeTarget target;
    Counted counted;
    const CommitGroup group = groupOf({"a", "b", "c"});
    const CommitGroup::Outcome outcome = group.commit(target, counted.record());
    EXPECT_TRUE(outcome.allCommitted(3));
    EXPECT_TRUE(outcome.rest.ok());
    EXPECT_EQ(target.writes, 1);
    EXPECT_EQ(target.commits, 1);
    EXPECT_EQ(counted.calls, (std::vector<std::vector<int>>{{0, 1, 2}}));
    EXPECT_FALSE(outcome.onlySingleRows);
}

// The target refuses the group for one row: every other row is committed alone and counted at once.
TEST(CommitGroup, ARefusedRowFailsAloneAndTheOthersAreCommittedEachAlone)
{
    FakeTarget target;
    target.refusedRows = {"b"};
    Counted counted;
    const CommitGroup group = groupOf({"a", "b", "c"});
    const CommitGroup::Outcome outcome = group.commit(target, counted.record());
    EXPECT_EQ(outcome.committed, (std::vector<size_t>{0, 2}));
    ASSERT_EQ(outcome.refused.size(), 1u);
    EXPECT_EQ(outcome.refused[0].member, 1u);
    EXPECT_TRUE(outcome.refused[0].error.contains("too long"));
    EXPECT_TRUE(outcome.rest.ok());
    EXPECT_TRUE(group.remaining(outcome).empty());
    // a is committed exactly once, alone, even though the group write had already left it pending
    // before b was refused.
    EXPECT_EQ(target.committed, (QStringList{"a", "c"}));
    EXPECT_EQ(counted.calls, (std::vector<std::vector<int>>{{0}, {2}}));
    EXPECT_FALSE(outcome.onlySingleRows);

    FakeTarget single;
    single.refusedRows = {"x"};
    const CommitGroup one = groupOf({"x"});
    const CommitGroup::Outcome alone = one.commit(single, counted.record());
    // A group of one whose only row is refused has nothing else to retry, so the refusal stands
    // after a single write.
    EXPECT_TRUE(alone.committed.empty());
    ASSERT_EQ(alone.refused.size(), 1u);
    EXPECT_EQ(single.writes, 1);  // not written twice
}

// A link lost, a time-out or a refused roll-back ends the group there: the rows committed before stay
// counted, the others are left for the next run, and nothing is reported as refused that was not.
struct EndCase
{
    const char* name;
    int writesBeforeLoss;
    bool commitTimesOut;
    bool discardFails;
    QSet<QString> refusedRows;
    std::vector<size_t> committed;
    std::vector<size_t> refused;
    ErrorKind kind;
};

class CommitGroupEnds : public testing::TestWithParam<EndCase>
{
};

TEST_P(CommitGroupEnds, TheRowsAfterTheFailureAreNeitherCommittedNorRefused)
{
    // In LostMidGroupAfterARefusal the group write is the first call and refuses c. Then a alone
    // is the second call and is committed. Then b alone would be the third call and meets the lost
    // link, so c is never tried and no member is refused.
    const EndCase& c = GetParam();
    FakeTarget target;
    target.writesBeforeLoss = c.writesBeforeLoss;
    target.commitTimesOut = c.commitTimesOut;
    target.discardFails = c.discardFails;
    target.refusedRows = c.refusedRows;
    Counted counted;
    const CommitGroup group = groupOf({"a", "b", "c"});
    const CommitGroup::Outcome outcome = group.commit(target, counted.record());
    EXPECT_EQ(outcome.committed, c.committed);
    std::vector<size_t> refused;
    for (const CommitGroup::Outcome::Refusal& refusal : outcome.refused)
        refused.push_back(refusal.member);
    EXPECT_EQ(refused, c.refused);
    ASSERT_FALSE(outcome.rest.ok());
    EXPECT_EQ(outcome.rest.kind(), c.kind);
    EXPECT_EQ(group.remaining(outcome).size(), 3 - c.committed.size() - c.refused.size());
    // One confirm per commit: a whole group is confirmed once, while single rows are confirmed
    // once each.
    EXPECT_EQ(counted.calls.size(), c.committed.size() == 3 ? 1u : c.committed.size());
    EXPECT_EQ(counted.dropped, c.commitTimesOut ? 1 : 0) << "a failed commit drops its prepared record";
    EXPECT_FALSE(outcome.onlySingleRows);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommitGroupEnds,
    testing::Values(EndCase{"LostBeforeTheGroup", 0, false, false, {}, {}, {}, ErrorKind::ConnectionLost},
                    EndCase{"CommitTimedOut", -1, true, false, {}, {}, {}, ErrorKind::TimedOut},
                    EndCase{"LostMidGroupAfterARefusal", 2, false, false, {"c"}, {0}, {}, ErrorKind::ConnectionLost},
                    EndCase{"RollBackRefused", -1, false, true, {"b"}, {}, {}, ErrorKind::ConnectionLost}),
    [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// An INSERT of several rows refused while every row alone is taken: the target knows only single rows.
TEST(CommitGroup, RowsTakenOnlyAloneAreReported)
{
    // Refuses any write of more than one row, so the group write fails while each row alone passes
    // through to the base fake.
    class SingleRowsOnly : public FakeTarget
    {
    public:
        Status writeRows(const std::vector<const RowParameters*>& rows) override
        {
            if (rows.size() > 1)
                return Status::failure(QStringLiteral("syntax error"), ErrorKind::Refused);
            return FakeTarget::writeRows(rows);
        }
    } target;
    const CommitGroup group = groupOf({"a", "b"});
    // commit is expected to work here with no commit record at all.
    const CommitGroup::Outcome outcome = group.commit(target, nullptr);
    EXPECT_TRUE(outcome.allCommitted(2));
    EXPECT_TRUE(outcome.onlySingleRows);
}
