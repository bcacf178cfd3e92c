/*
 * Applies the automatic-run timer rule to the inputs of one tick.
 */
#include "ui/RunTimer.h"

RunTimer::Decision RunTimer::decide(int intervalMinutes, qint64 lastRunEnd, qint64 now, bool running)
{
    if (running || intervalMinutes <= 0)
        return {};
    if (now < lastRunEnd)
        return {false, now};
    // Only whole minutes count: 119 seconds since the last run's end count as 1 minute.
    return {(now - lastRunEnd) / 60 >= intervalMinutes, -1};
}
