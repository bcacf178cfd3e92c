#pragma once

#include "base/Result.h"

#include <QDateTime>
#include <QString>

#include <vector>

// One journal row as the message log lists it. RECEIVED is kept as stored, so that a value that is no
// date still shows; received is invalid then.
struct EmlLogRow
{
    int id = 0;
    int records = 0;
    QString receivedText;
    QDateTime received;
    QString from;
    QString to;
    QString subject;
    QString file;
    QString muid;
    QString msgid;

    // Both ids "R": the row was reset, and the next run takes its message again.
    bool isReset() const { return muid == QLatin1String("R") && msgid == QLatin1String("R"); }
};

// The page lists at most this many rows; one more than its cap tells that the period holds more.
inline constexpr int kEmlLogRowLimit = 1001;

// The journal rows of one connection (-1: all) received from start to end, both seconds included,
// newest first, at most kEmlLogRowLimit of them.
Result<std::vector<EmlLogRow>> ReadEmlLog(int connectionId, const QDateTime& start, const QDateTime& end);

// The statement ReadEmlLog runs for the connection (-1: all), with its parameters: the connection, when
// one, then the period's first second and the bound after its last.
QString EmlLogQuery(int connectionId);

// Resets the connection's journal rows of the period (MUID and MSGID become "R") in one statement and
// gives their number; a connection id below 0 resets nothing.
Result<int> ResetEmlLog(int connectionId, const QDateTime& start, const QDateTime& end);
