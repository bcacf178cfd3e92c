#include "base/TaskThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Tasks run one after another on one thread that is not the caller's, and each gives its own result.
TEST(TaskThread, RunsEachTaskOnOneOtherThreadInTurn)
{
    TaskThread worker;
    std::vector<std::thread::id> ran;
    for (int i = 0; i < 5; ++i) {
        auto result = worker.run([i, &ran] {
            ran.push_back(std::this_thread::get_id());
            return i * 10;
        });
        EXPECT_EQ(result.get(), i * 10);
    }
    ASSERT_EQ(ran.size(), 5u);
    EXPECT_NE(ran.front(), std::this_thread::get_id());
    for (const std::thread::id& id : ran)
        EXPECT_EQ(id, ran.front());
}

// A task handed over just before the owner goes still runs: a commit in flight is never dropped.
TEST(TaskThread, TheDestructorLetsAHandedOverTaskRun)
{
    std::atomic<bool> done = false;
    {
        TaskThread worker;
        worker.run([&done] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            done = true;
        });
    }
    EXPECT_TRUE(done);
}

}  // namespace
