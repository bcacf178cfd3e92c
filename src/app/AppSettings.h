#pragma once

#include "app/ActivityLog.h"
#include "app/FontChoice.h"
#include "app/WindowPlacement.h"
#include "base/LogSink.h"

#include <QString>

#include <functional>
#include <mutex>

// Numbers read from the update information; -1 until known.
struct UpdateInfo
{
    int major = -1;
    int minor = -1;
    int build = -1;
};

// The values of the settings: the folders, the settings file's switches, the fonts and the window's
// measures. A plain value: copies are consistent snapshots.
struct SettingsValues
{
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
    // Base address of the update information and the first-start report.
    QString m_strUpdateUrl;
    WindowRect m_rcWindow;
    int m_nMinWidth = 1000;
    int m_nMinHeight = 570;
    int m_nCompactWidth = 0;
    bool m_bSilent = false;
    bool m_bAutoMode = false;
    bool m_bGerman = false;
    bool m_bTrayNotification = false;
    bool m_bShowConHelp = true;
    UiFonts m_fonts;
    int m_nTimerMinutes = 0;
    bool m_bUsDateFormat = false;
    QString m_strAccessDriver;
    QString m_strConfigConnect;
    // TLS of the mail sessions: an extra trusted CA file, and whether peers are verified at all.
    QString m_strTlsCaFile;
    bool m_bTlsVerify = true;
    // [CONFIG] MAILDEADLINE: seconds a mail exchange may go without a byte, and the window of its floor rate.
    int m_nMailDeadlineSeconds = 60;
    // [CONFIG] DBDEADLINE: seconds a target database may take to log in or to answer one statement.
    int m_nDbDeadlineSeconds = 60;

    // The data folder (a separator added when missing) with the log folder "logs/<computer>/" and the
    // .eml folder "eml/" inside it.
    void setDataFolder(const QString& folder, const QString& computerName);
};

// The process-wide settings. The window's thread and the run worker share them, so every value is read
// and changed through the lock: values() gives a snapshot at the moment of the call, change() edits in
// one step. Run state, caches and page state live with their owners, not here.
class AppSettings final : public LogSink
{
public:
    AppSettings() = default;
    AppSettings(const AppSettings&) = delete;
    AppSettings& operator=(const AppSettings&) = delete;

    SettingsValues values() const;
    // The edit runs under the lock: it must not log or call back into the settings.
    void change(const std::function<void(SettingsValues&)>& edit);

    // Stamps a text with the time of day, appends it to the day's file (written before the call returns)
    // and, with a window, to the list, whose listeners hear of it on the logging thread.
    void AddLogLine(const QString& text) override;

    // Construction defaults (tests).
    void reset();

    ActivityLog& activityLog() { return m_log; }

private:
    mutable std::mutex m_mutex;
    SettingsValues m_values;
    ActivityLog m_log;
};

// The process-wide settings object.
AppSettings& appSettings();
