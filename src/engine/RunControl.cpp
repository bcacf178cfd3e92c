#include "engine/RunControl.h"

#include "app/AppSettings.h"
#include "base/LanguageTexts.h"
#include "base/MessageBox.h"
#include "base/TextFormat.h"
#include "app/UiHooks.h"
#include "engine/RunQueue.h"

#include <QDateTime>

#include <system_error>

void ShowTrayNotification(AppSettings& settings, const QString& text, const QString& title)
{
    if (settings.m_pUi && settings.m_bTrayNotification)
        settings.m_pUi->trayNotification(title, text);
}

void StartRun(int connectionId, AppSettings& settings)
{
    std::lock_guard lock(settings.m_runMutex);
    // Active from the moment a worker exists: no second worker can share the queue and the counters.
    if (settings.m_bRunning.exchange(true)) {
        settings.AddLogLine(lang(1401));
        return;
    }
    if (settings.m_runThread.joinable())
        settings.m_runThread.join();  // the previous worker has ended; only its handle is left
    settings.m_runQueue.clear();
    settings.m_bStopRequested = false;
    if (connectionId != -1)
        settings.m_runQueue.push_back(static_cast<unsigned>(connectionId));
    else
        settings.m_runQueue = QueueEnabledConnections(settings);
    try {
        settings.m_runThread = std::thread([&settings] { RunThreadProc(settings); });
    } catch (const std::system_error&) {
        settings.m_bRunning = false;
        ShowMessageBox(QStringLiteral("Process could not be started!"), QStringLiteral("Run"), MessageIcon::Stop);
    }
}

int RunThreadProc(AppSettings& settings)
{
    settings.m_nImported = 0;
    settings.m_bRunning = true;
    if (settings.m_pUi)
        settings.m_pUi->runStateChanged(true);
    for (size_t i = 0;; ++i) {
        unsigned id = 0;
        {
            std::lock_guard lock(settings.m_runMutex);
            if (i >= settings.m_runQueue.size())
                break;
            id = settings.m_runQueue[i];
        }
        if (!settings.m_bStopRequested)
            ProcessQueuedConnection(static_cast<int>(id), settings);
    }
    if (settings.m_bStopRequested) {
        settings.AddLogLine(lang(1404));
        settings.m_bStopRequested = false;
    }
    if (settings.m_pUi)
        settings.m_pUi->runStateChanged(false);
    settings.AddLogLine(lang(1403));
    settings.m_tLastRun = QDateTime::currentSecsSinceEpoch();
    if (settings.m_nImported > 0)
        ShowTrayNotification(settings, formatText(QStringLiteral("%d %s"), {settings.m_nImported.load(), lang(1308)}),
                             lang(1300));
    settings.m_bRunning = false;
    return 0;
}

void WaitForRunEnd(AppSettings& settings)
{
    std::thread worker;
    {
        std::lock_guard lock(settings.m_runMutex);
        worker = std::move(settings.m_runThread);
    }
    if (worker.joinable())
        worker.join();
}
