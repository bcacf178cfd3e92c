/*
 * received and passed first close each window ended by the given time; once a window fails, the
 * verdict holds until start.
 */
#include "mail/ExchangeDeadline.h"

ExchangeDeadline::ExchangeDeadline(qint64 deadlineMs)
    : m_deadlineMs(qMax<qint64>(1, deadlineMs)), m_floorBytes(kFloorBytesPerSecond * m_deadlineMs / 1000)
{
    start(0);
}

void ExchangeDeadline::start(qint64 nowMs)
{
    m_lastArrivalMs = nowMs;
    m_windowEndMs = nowMs + m_deadlineMs;
    m_windowBytes = 0;
    m_tooSlow = false;
}

void ExchangeDeadline::received(qint64 bytes, qint64 nowMs)
{
    if (bytes <= 0)
        return;
    closeWindows(nowMs);
    m_windowBytes += bytes;
    m_lastArrivalMs = nowMs;
}

bool ExchangeDeadline::passed(qint64 nowMs)
{
    closeWindows(nowMs);
    return m_tooSlow || nowMs - m_lastArrivalMs >= m_deadlineMs;
}

qint64 ExchangeDeadline::nextCheckMs() const
{
    return qMin(m_lastArrivalMs + m_deadlineMs, m_windowEndMs);
}

void ExchangeDeadline::closeWindows(qint64 nowMs)
{
    if (nowMs < m_windowEndMs)
        return;
    // Windows that ended unseen after the current one had no byte at all.
    const qint64 unseen = (nowMs - m_windowEndMs) / m_deadlineMs;
    if (m_windowBytes < m_floorBytes || unseen > 0)
        m_tooSlow = true;
    m_windowEndMs += (unseen + 1) * m_deadlineMs;
    m_windowBytes = 0;
}
