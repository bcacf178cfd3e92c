#pragma once

#include <QString>

#include <functional>

// Where the lines of the activity log go. The application installs its log at start-up; layers below it
// write through this sink without knowing who keeps the lines. Until a sink is installed lines are dropped.
class LogSink
{
public:
    virtual ~LogSink() = default;
    virtual void AddLogLine(const QString& text) = 0;
};

// Where a piece of code below its caller reports a line: the caller chooses the log.
using LogLine = std::function<void(const QString& text)>;

void installLogSink(LogSink* sink);
// Writes one line through the installed sink, if any.
void addLogLine(const QString& text);
