#pragma once

#include "engine/RunContext.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class AppSettings;

// Starts runs on one worker thread and reports them. The signals are emitted on the worker thread:
// a window connects to them (queued, as Qt does across threads); the command-line mode needs none and
// no event loop, it waits with WaitForRunEnd().
class RunControl : public QObject
{
    Q_OBJECT

public:
    // Who holds the data folder's lock (tavrolin.lock) during a run: the command-line import takes it
    // for its whole process; the window's runs take it each, and a run that finds it held is skipped.
    enum class DataFolderLock { TakenPerRun, HeldByCaller };

    explicit RunControl(AppSettings& settings, DataFolderLock dataFolderLock = DataFolderLock::TakenPerRun,
                        QObject* parent = nullptr);
    // Asks a running worker to stop and waits for it.
    ~RunControl() override;

    // Starts a run of one connection (or of every enabled one with -1). A second start while a run is
    // active is refused with a log line.
    void StartRun(int connectionId);
    // The stop button and the exit path: the worker stops before its next connection, batch or message.
    void RequestStop();
    bool isRunning() const { return m_running; }
    // Waits for the current worker to end.
    void WaitForRunEnd();

    // Messages imported by the current or last run; seconds since the epoch of the last run's end.
    int importedCount() const;
    // Whether a connection of the current or last run failed.
    bool connectionFailed() const;
    qint64 lastRunTime() const { return m_lastRun; }
    // The timer counts from here (the timer set-up, a clock that went back).
    void setLastRunTime(qint64 secondsSinceEpoch) { m_lastRun = secondsSinceEpoch; }

    // A tray balloon, when notifications are on.
    void ShowTrayNotification(const QString& text, const QString& title);

signals:
    void runStarted();
    void logLine(const QString& line);
    void messageImported(int importedSoFar);
    void runFinished(int imported);
    void balloon(const QString& title, const QString& text);

private:
    void RunThreadProc(std::shared_ptr<RunContext> context, std::vector<unsigned> queue);
    // Under the data folder's lock: no other run writes there.
    void RunQueue(RunContext& context, const std::vector<unsigned>& queue);

    AppSettings& m_settings;
    const DataFolderLock m_dataFolderLock;
    mutable std::mutex m_mutex;  // guards the thread handle and the current context
    std::thread m_thread;
    std::shared_ptr<RunContext> m_context;
    std::atomic<bool> m_running{false};
    std::atomic<qint64> m_lastRun{0};
};
