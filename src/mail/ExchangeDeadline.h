#pragma once

#include <QtGlobal>

// The deadline of one mail exchange (the greeting, or commands written and their replies), on the
// caller's clock in milliseconds. The exchange is too slow when no byte has arrived for the whole
// deadline (a stall), or when a window of the deadline's length ended with fewer bytes than
// kFloorBytesPerSecond for each of its seconds (a trickle). Windows follow each other from the exchange's
// start. A transfer that keeps above the floor rate is never cut, whatever its size.
class ExchangeDeadline
{
public:
    static constexpr qint64 kFloorBytesPerSecond = 1000;

    explicit ExchangeDeadline(qint64 deadlineMs = 60000);

    void start(qint64 nowMs);
    void received(qint64 bytes, qint64 nowMs);
    bool passed(qint64 nowMs);
    // The moment at which passed() may turn true if nothing arrives before it.
    qint64 nextCheckMs() const;

private:
    void closeWindows(qint64 nowMs);

    qint64 m_deadlineMs;
    qint64 m_floorBytes;
    qint64 m_lastArrivalMs = 0;
    qint64 m_windowEndMs = 0;
    qint64 m_windowBytes = 0;
    bool m_tooSlow = false;
};
