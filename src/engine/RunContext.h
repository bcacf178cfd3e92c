#pragma once

#include <QString>

#include <atomic>
#include <functional>

class AppSettings;

// What a run hands down to the connections it processes: the settings, the stop request that the
// worker polls before each connection, batch and message, and the count of imported messages.
class RunContext
{
public:
    using ImportedListener = std::function<void(int importedSoFar)>;

    explicit RunContext(AppSettings& settings, ImportedListener onImported = {})
        : m_settings(settings), m_onImported(std::move(onImported))
    {
    }

    AppSettings& settings() const { return m_settings; }

    bool stopRequested() const { return m_stopRequested; }
    void requestStop() { m_stopRequested = true; }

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

    // A line of the activity log.
    void log(const QString& text) const;

private:
    AppSettings& m_settings;
    ImportedListener m_onImported;
    std::atomic<bool> m_stopRequested{false};
    std::atomic<int> m_imported{0};
    std::atomic<bool> m_connectionFailed{false};
};
