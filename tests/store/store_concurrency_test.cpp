/*
 * Runs a worker thread and the test thread against the shared configuration connection for 300
 * rounds each, then checks that no step failed and no write was lost. Each worker round inserts a
 * journal row, finds it again by connection and message id, sets RECORDS to 1, and writes the
 * connection's field map. Each main-thread round sets the same connection's table, reads its name,
 * lists connections in light mode and reads the journal newest first. Both threads count failures
 * in one atomic, which is checked once after join.
 */
#include "store/support/ConfigDbFixture.h"

#include "store/CTAVROLIN_CONNECTS.h"
#include "store/CTAVROLIN_EML.h"
#include "store/ConfigDatabase.h"
#include "store/ConnectionFields.h"
#include "store/StoredText.h"

#include <atomic>
#include <thread>

namespace {

using StoreConcurrencyTest = ConfigDbFixture;

// The user-interface thread and the run worker both work on the one configuration connection.
TEST_F(StoreConcurrencyTest, TwoThreadsHammerTheStore)
{
    int id = 0;
    {
        CTAVROLIN_CONNECTS rs(configDatabase());
        ASSERT_TRUE(rs.Open().ok());
        ASSERT_TRUE(rs.AddNew().ok());
        rs.m_NAME = "shared";
        ASSERT_TRUE(rs.Update().ok());
        // The id is read after Update and captured by reference in the worker lambda.
        id = rs.m_ID;
    }
    constexpr int kRounds = 300;
    std::atomic<int> failures{0};

    // The worker: journal rows, each found again by its message id, and the field map of the connection.
    std::thread worker([&] {
        for (int i = 0; i < kRounds; ++i) {
            const QString msgid = QStringLiteral("m%1@host").arg(i);
            CTAVROLIN_EML rs(configDatabase());
            if (!rs.Open().ok() || !rs.AddNew().ok()) {
                ++failures;
                continue;
            }
            rs.m_CONID = id;
            rs.m_MSGID = msgid;
            if (!rs.Update().ok())
                ++failures;
            CTAVROLIN_EML find(configDatabase());
            find.m_filter.equal("CONID", id).equal("MSGID", msgid);
            // The message id differs each round, so a count other than 1 means a lost or doubled
            // insert.
            if (!find.Open().ok() || find.GetRecordCount() != 1 || !find.Edit().ok())
                ++failures;
            else {
                find.m_RECORDS = 1;
                if (!find.Update().ok())
                    ++failures;
            }
            if (!SetConnectionFields(id, QStringLiteral("<F>%1</F>").arg(i)).ok())
                ++failures;
        }
    });
    // The user-interface thread: page reads and setters of other columns of the same row.
    for (int i = 0; i < kRounds; ++i) {
        if (!SetConnectionTable(id, QStringLiteral("t%1").arg(i)).ok() || GetConnectionName(id) != "shared")
            ++failures;
        CTAVROLIN_CONNECTS light(configDatabase());
        light.m_bLight = true;
        light.m_sort = RecordSort("NAME");
        if (!light.Open().ok() || light.GetRecordCount() != 1)
            ++failures;
        CTAVROLIN_EML log(configDatabase());
        log.m_sort = RecordSort("RECEIVED", false);
        if (!log.Open().ok())
            ++failures;
    }
    worker.join();

    EXPECT_EQ(failures.load(), 0);
    // Each thread's last write must survive, which shows that a setter of one column did not undo
    // the other thread's column.
    EXPECT_EQ(GetConnectionTable(id), QStringLiteral("t%1").arg(kRounds - 1));
    EXPECT_EQ(GetConnectionFields(id), QStringLiteral("<F>%1</F>").arg(kRounds - 1));
    CTAVROLIN_EML all(configDatabase());
    all.m_filter.add("RECORDS", FilterOp::Greater, 0);
    ASSERT_TRUE(all.Open().ok());
    // Only rows the worker found and marked have RECORDS above 0, so all 300 rounds must have
    // completed that step.
    EXPECT_EQ(all.GetRecordCount(), kRounds);
}

}  // namespace
