#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

// What the message-log page lists: the rows of one connection (-1: all) whose time lies in the period,
// both ends included. Page state the window keeps while it runs; no setting.
struct MessageLogFilter
{
    int connectionId = -1;
    QDateTime start;
    QDateTime end;

    // The whole of one local day, 00:00:00 to 23:59:59.
    static MessageLogFilter day(const QDate& date, int connectionId = -1)
    {
        return {connectionId, QDateTime(date, QTime(0, 0)), QDateTime(date, QTime(23, 59, 59))};
    }

    friend bool operator==(const MessageLogFilter&, const MessageLogFilter&) = default;
};
