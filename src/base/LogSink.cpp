/*
 * Holds the installed sink in one atomic pointer. While it is null, including after installing
 * nullptr, each line is dropped.
 */
#include "base/LogSink.h"

#include <atomic>

namespace {
std::atomic<LogSink*> g_sink{nullptr};
}

void installLogSink(LogSink* sink)
{
    g_sink = sink;
}

void addLogLine(const QString& text)
{
    if (LogSink* sink = g_sink.load())
        sink->AddLogLine(text);
}
