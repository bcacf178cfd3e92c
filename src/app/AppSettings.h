#pragma once

#include "app/ActivityLog.h"
#include "app/FontChoice.h"
#include "app/WindowPlacement.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class UiHooks;

// Numbers read from the update information; -1 until known.
struct UpdateInfo
{
    int major = -1;
    int minor = -1;
    int build = -1;
};

// The one process-wide settings and context object.
class AppSettings
{
public:
    AppSettings();
    ~AppSettings();
    AppSettings(const AppSettings&) = delete;
    AppSettings& operator=(const AppSettings&) = delete;

    // The start-up load. Its fatal failures give the exit code with which the process must end.
    std::optional<int> LoadSettings();

    // Stamps a text with the time of day, shows it in the window's list and appends it to the day's file.
    void AddLogLine(const QString& text);

    // Restores construction defaults (tests).
    void reset();

    // Folders (each ends with '/').
    QString m_strProgramFolder;
    QString m_strDefaultDataFolder;
    QString m_strIniPath;
    QString m_strLangFile;
    QString m_strDataFolder;
    QString m_strLogFolder;
    QString m_strEmlFolder;
    QString m_strResFolder;

    bool m_bAnonymizeEmail = false;
    bool m_bAnonymizeSubject = false;
    bool m_bAutoUpdate = false;
    UpdateInfo m_updateInfo;
    WindowRect m_rcWindow;
    int m_nMinWidth = 1000;
    int m_nMinHeight = 570;
    int m_nCompactWidth = 0;
    UiHooks* m_pUi = nullptr;  // the main window's browser, log list, tray and buttons; null without a window
    bool m_bSilent = false;
    bool m_bAutoMode = false;
    bool m_bGerman = false;
    bool m_bTrayNotification = false;
    std::atomic<int> m_nImported{0};
    bool m_bShowConHelp = true;
    UiFonts m_fonts;
    int m_nCurrentConnection = 0;

    // Run state: written by the run control and its worker.
    std::thread m_runThread;
    std::mutex m_runMutex;  // guards m_runQueue and the thread handle
    std::vector<unsigned> m_runQueue;
    std::atomic<bool> m_bRunning{false};
    std::atomic<bool> m_bStopRequested{false};
    int m_nTimerMinutes = 0;
    std::atomic<int64_t> m_tLastRun{0};

    int m_nLogFilterConnection = -1;
    QDateTime m_tLogFilterStart;
    QDateTime m_tLogFilterEnd;
    bool m_bUsDateFormat = false;
    QString m_strAccessDriver;
    QString m_strConfigConnect;
    // TLS of the mail sessions: an extra trusted CA file, and whether peers are verified at all.
    QString m_strTlsCaFile;
    bool m_bTlsVerify = true;
    // The configuration database itself is owned by the store (ConfigDatabase).

    ActivityLog& activityLog() { return m_log; }

private:
    ActivityLog m_log;
};

// The process-wide settings object.
AppSettings& appSettings();
