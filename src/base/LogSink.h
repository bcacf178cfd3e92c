#pragma once

#include <QString>

// Where the lines of the activity log go. The application installs its log at start-up; layers below it
// write through this sink without knowing who keeps the lines. Until a sink is installed lines are dropped.
class LogSink
{
public:
    virtual ~LogSink() = default;
    virtual void AddLogLine(const QString& text) = 0;
};

void installLogSink(LogSink* sink);
// Writes one line through the installed sink, if any.
void addLogLine(const QString& text);
