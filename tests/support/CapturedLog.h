#pragma once

#include "base/LogSink.h"

#include <QStringList>

// Keeps the lines written through the log sink while it lives.
class CapturedLog : public LogSink
{
public:
    CapturedLog() { installLogSink(this); }
    ~CapturedLog() override { installLogSink(nullptr); }
    void AddLogLine(const QString& text) override { lines << text; }

    QStringList lines;
};
