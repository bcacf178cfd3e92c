#include "mail/ExchangeDeadline.h"
#include "support/ParamName.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr qint64 kNever = -1;

// A reply as it arrives: a burst at the exchange's start, then a piece every everyMs until the server
// has sent sentBytes; the exchange waits for replyBytes.
struct Flow
{
    const char* name;
    qint64 deadlineMs;
    qint64 burst;
    qint64 piece;
    qint64 everyMs;
    qint64 sentBytes;
    qint64 replyBytes;
    qint64 cutAtMs;  // kNever: the whole reply arrives
};

// When the exchange is cut, asked the way MailSocket asks: whenever nothing waits to be read, with each
// wait ending at nextCheckMs() at the latest.
qint64 cutAt(const Flow& flow)
{
    ExchangeDeadline deadline(flow.deadlineMs);
    deadline.start(0);
    qint64 arrived = flow.burst;
    deadline.received(flow.burst, 0);
    qint64 now = 0;
    for (qint64 next = flow.everyMs; arrived < flow.replyBytes;) {
        if (deadline.passed(now))
            return now;
        if (arrived < flow.sentBytes && next < deadline.nextCheckMs()) {
            const qint64 bytes = std::min(flow.piece, flow.sentBytes - arrived);
            now = next;
            deadline.received(bytes, now);
            arrived += bytes;
            next += flow.everyMs;
        } else {
            now = deadline.nextCheckMs();
        }
    }
    return kNever;
}

class ExchangeDeadlineFlow : public ::testing::TestWithParam<Flow>
{
};

TEST_P(ExchangeDeadlineFlow, IsCutWhenItStallsOrFallsBelowTheFloorRate)
{
    EXPECT_EQ(cutAt(GetParam()), GetParam().cutAtMs);
}

constexpr qint64 kMinute = 60 * 1000;
constexpr qint64 kTenMb = 10 * 1000 * 1000;

const Flow kFlows[] = {
    {"10 MB at 50 KB/s", kMinute, 0, 5000, 100, kTenMb, kTenMb, kNever},
    {"1 GB at 50 KB/s", kMinute, 0, 50 * 1000, 1000, 1000 * 1000 * 1000, 1000 * 1000 * 1000, kNever},
    {"10 MB at 1.1 KB/s, above the floor", kMinute, 0, 1100, 1000, kTenMb, kTenMb, kNever},
    {"0.9 KB/s, below the floor, at the end of the first window", kMinute, 0, 900, 1000, kTenMb, kTenMb, kMinute},
    {"a byte a minute, as a stall", kMinute, 0, 1, kMinute, 1000, 1000, kMinute},
    {"a byte a second after a fast start, at the end of the second window", kMinute, 100 * 1000, 1, 1000, kTenMb,
     kTenMb, 2 * kMinute},
    {"stops after 5 MB at 50 KB/s, a deadline after the last byte", kMinute, 0, 5000, 100, kTenMb / 2, kTenMb,
     100 * 1000 + kMinute},
    {"silent server", kMinute, 0, 0, 1000, 0, 1, kMinute},
    {"whole reply after 50 s of silence", kMinute, 0, 20 * 1000, 50 * 1000, 20 * 1000, 20 * 1000, kNever},
};

INSTANTIATE_TEST_SUITE_P(Flows, ExchangeDeadlineFlow, ::testing::ValuesIn(kFlows), ParamNameOfField());

} // namespace
