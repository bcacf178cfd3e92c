#pragma once

#include <QtGlobal>

// The rule of the 10-second timer: a run of every enabled connection starts when the whole minutes since
// the last run's end reach the interval, never while a run is active and never with an interval of 0.
struct RunTimer
{
    static constexpr int kTickMs = 10000;

    // A clock that went back before the last run's end counts the interval from now again (returned in
    // restartFrom), instead of waiting until the clock has caught up.
    struct Decision
    {
        bool start = false;
        qint64 restartFrom = -1;  // the new "last run" time when the clock went back, else -1
    };

    static Decision decide(int intervalMinutes, qint64 lastRunEnd, qint64 now, bool running);
};
