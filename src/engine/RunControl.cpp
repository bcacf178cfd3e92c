/*
 * Runs connection queues on one worker thread at a time. StartRun claims the running flag, makes a
 * fresh RunContext and queue, and starts RunThreadProc, which takes the data folder's lock where
 * this control must, runs RunQueue, logs the end and emits runFinished. The mutex guards the
 * thread handle and the current context, so RequestStop, WaitForRunEnd and the counters can be
 * called from other threads during a run. The context stays in m_context after its worker ends, so
 * importedCount and connectionFailed report the last run.
 */
#include "engine/RunControl.h"

#include "app/AppSettings.h"
#include "app/ComputerName.h"
#include "app/InstanceLock.h"
#include "base/LanguageTexts.h"
#include "base/MessageBox.h"
#include "base/TextFormat.h"
#include "engine/EmlStrays.h"
#include "engine/RunQueue.h"

#include <QDateTime>

#include <system_error>

RunControl::RunControl(AppSettings& settings, DataFolderLock dataFolderLock, QObject* parent)
    : QObject(parent), m_settings(settings), m_dataFolderLock(dataFolderLock), m_lastRun(QDateTime::currentSecsSinceEpoch())
{
    // Passed on at once on the logging thread; the listeners choose their own connection.
    connect(&settings.activityLog(), &ActivityLog::lineAdded, this, &RunControl::logLine, Qt::DirectConnection);
}

// Stops and joins the worker before the members it uses go away.
RunControl::~RunControl()
{
    RequestStop();
    WaitForRunEnd();
}

void RunControl::ShowTrayNotification(const QString& text, const QString& title)
{
    if (m_settings.values().m_bTrayNotification)
        emit balloon(title, text);
}

void RunControl::StartRun(int connectionId)
{
    std::unique_lock lock(m_mutex);
    // Active from the moment a worker exists: no second worker can share the queue and the counters.
    if (m_running.exchange(true)) {
        lock.unlock();
        m_settings.AddLogLine(lang(1401));
        return;
    }
    if (m_thread.joinable())
        m_thread.join();  // the previous worker has ended; only its handle is left
    // Replaced under the lock, so RequestStop and the counters never see a half-set context; the
    // previous run's counts go with it.
    auto context = std::make_shared<RunContext>(m_settings, [this](int count) { emit messageImported(count); });
    m_context = context;
    lock.unlock();

    // Built with the lock released: QueueEnabledConnections opens the configuration database and
    // may show a message box, which would otherwise hold up RequestStop and the counters.
    std::vector<unsigned> queue;
    if (connectionId != -1)
        queue.push_back(static_cast<unsigned>(connectionId));
    else
        queue = QueueEnabledConnections(*context);

    // Relocked so the new handle is stored under the same guard that WaitForRunEnd moves it out
    // with.
    lock.lock();
    try {
        m_thread = std::thread([this, context, queue = std::move(queue)]() mutable {
            RunThreadProc(std::move(context), std::move(queue));
        });
    } catch (const std::system_error&) {
        // No worker exists to clear the flag, so it is reset here; otherwise every later start
        // would be refused.
        m_running = false;
        lock.unlock();
        ShowMessageBox(QStringLiteral("Process could not be started!"), QStringLiteral("Run"), MessageIcon::Stop);
    }
}

void RunControl::RunThreadProc(std::shared_ptr<RunContext> context, std::vector<unsigned> queue)
{
    emit runStarted();
    InstanceLock dataFolder;
    QString lockError;
    if (m_dataFolderLock == DataFolderLock::TakenPerRun)
        dataFolder = InstanceLock::acquireInFolder(m_settings.values().m_strDataFolder, &lockError);
    // With no lock held and no error text, another process is taken to hold the folder; any error
    // text marks the run failed for the exit code.
    if (m_dataFolderLock == DataFolderLock::HeldByCaller || dataFolder.held()) {
        RunQueue(*context, queue);
    } else if (lockError.isEmpty()) {
        context->log(QStringLiteral("Another import uses the data folder; this run is skipped."));
    } else {
        context->markConnectionFailed();
        context->log(QStringLiteral("The data folder cannot be used: ") + lockError);
    }
    dataFolder.release();
    if (context->stopRequested())
        context->log(lang(1404));
    context->log(lang(1403));
    m_lastRun = QDateTime::currentSecsSinceEpoch();
    const int imported = context->imported();
    if (imported > 0)
        ShowTrayNotification(countText(imported, 1335, 1308), lang(1300));
    // Cleared before runFinished, so a listener that starts the next run at once is not refused by
    // the flag.
    m_running = false;
    emit runFinished(imported);
}

void RunControl::RunQueue(RunContext& context, const std::vector<unsigned>& queue)
{
    const SettingsValues values = m_settings.values();
    // Leftover .eml files of this computer from an interrupted run are removed before any
    // connection, while the folder's lock is held.
    if (const int removed = RemoveStrayEmlTempFiles(values.m_strEmlFolder, GetComputerNameString()))
        context.log(formatText(QStringLiteral("Removed %d temporary .eml file(s) of an interrupted run."), {removed}));
    for (const unsigned id : queue) {
        if (context.stopRequested())
            break;
        ProcessQueuedConnection(static_cast<int>(id), context);
    }
}

void RunControl::RequestStop()
{
    std::lock_guard lock(m_mutex);
    // Between runs nothing is set; each run gets a fresh context with its stop flag down.
    if (m_context && m_running)
        m_context->requestStop();
}

void RunControl::WaitForRunEnd()
{
    std::thread worker;
    {
        std::lock_guard lock(m_mutex);
        // Moved out under the lock and joined without it, so the guarded members stay usable
        // during the join; a second concurrent caller finds no handle and returns at once.
        worker = std::move(m_thread);
    }
    if (worker.joinable())
        worker.join();
}

int RunControl::importedCount() const
{
    std::lock_guard lock(m_mutex);
    // 0 before any run; afterwards the last run's count until the next start.
    return m_context ? m_context->imported() : 0;
}

bool RunControl::connectionFailed() const
{
    std::lock_guard lock(m_mutex);
    return m_context && m_context->connectionFailed();
}
