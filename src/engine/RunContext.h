#pragma once

#include "base/LogSink.h"
#include "base/StopFlag.h"
#include "engine/EngineOptions.h"

#include <QString>

#include <atomic>
#include <functional>

class AppSettings;

// What a run hands down to the connections it processes: the settings and the options read from them as
// the run starts, the stop request that the worker polls before each connection, batch and message (it
// also ends the waits of opening a mailbox), the count of imported messages, and the run's log.
class RunContext
{
public:
    using ImportedListener = std::function<void(int importedSoFar)>;

    explicit RunContext(AppSettings& settings, ImportedListener onImported = {})
        : m_settings(settings), m_options(EngineOptions::of(settings)), m_onImported(std::move(onImported))
    {
    }

    AppSettings& settings() const { return m_settings; }
    const EngineOptions& options() const { return m_options; }

    bool stopRequested() const { return m_stop.requested(); }
    void requestStop() { m_stop.request(); }
    const StopFlag& stopFlag() const { return m_stop; }

    // One more message of this run reached its target.
    void countImported()
    {
        const int count = ++m_imported;
        if (m_onImported)
            m_onImported(count);
    }
    int imported() const { return m_imported; }

    // A connection could not do its work (login, server, target, a message that could not be saved or
    // imported): the command-line import reports it in its exit code.
    void markConnectionFailed() { m_connectionFailed = true; }
    bool connectionFailed() const { return m_connectionFailed; }

    // A line of the activity log: every line of the run goes this way.
    void log(const QString& text) const;
    // log() for code below the run that takes a log.
    LogLine logger() const
    {
        return [this](const QString& text) { log(text); };
    }

private:
    AppSettings& m_settings;
    const EngineOptions m_options;
    ImportedListener m_onImported;
    StopFlag m_stop;
    std::atomic<int> m_imported{0};
    std::atomic<bool> m_connectionFailed{false};
};
