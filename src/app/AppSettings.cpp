#include "app/AppSettings.h"

#include "app/UiHooks.h"

AppSettings& appSettings()
{
    static AppSettings settings;
    return settings;
}

AppSettings::AppSettings()
{
    reset();
}

AppSettings::~AppSettings()
{
    if (m_runThread.joinable())
        m_runThread.join();
}

void AppSettings::reset()
{
    m_strProgramFolder.clear();
    m_strDefaultDataFolder.clear();
    m_strIniPath.clear();
    m_strLangFile.clear();
    m_strDataFolder.clear();
    m_strLogFolder.clear();
    m_strEmlFolder.clear();
    m_strResFolder.clear();
    m_bAnonymizeEmail = false;
    m_bAnonymizeSubject = false;
    m_bAutoUpdate = false;
    m_updateInfo = {};
    m_rcWindow = {};
    m_nMinWidth = 1000;
    m_nMinHeight = 570;
    m_nCompactWidth = 0;
    m_pUi = nullptr;
    m_bSilent = false;
    m_bAutoMode = false;
    m_bGerman = false;
    m_bTrayNotification = false;
    m_nImported = 0;
    m_bShowConHelp = true;
    m_fonts = {};
    m_nCurrentConnection = 0;
    m_runQueue.clear();
    m_bRunning = false;
    m_bStopRequested = false;
    m_nTimerMinutes = 0;
    m_tLastRun = QDateTime::currentSecsSinceEpoch();
    m_nLogFilterConnection = -1;
    const QDate today = QDate::currentDate();
    m_tLogFilterStart = QDateTime(today, QTime(0, 0, 0));
    m_tLogFilterEnd = QDateTime(today, QTime(23, 59, 59));
    m_bUsDateFormat = false;
    m_strAccessDriver.clear();
    m_strConfigConnect.clear();
    m_strTlsCaFile.clear();
    m_bTlsVerify = true;
    m_log.clearList();
}

void AppSettings::AddLogLine(const QString& text)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QString line = ActivityLog::formatLine(now.time(), text);
    if (!m_bSilent) {
        m_log.addToList(line);
        if (m_pUi)
            m_pUi->logLineAdded(line);
    }
    // The day is taken again at the moment of writing, so a line after midnight starts the next file.
    if (!m_strLogFolder.isEmpty())
        ActivityLog::appendToFile(ActivityLog::dayFilePath(m_strLogFolder, QDate::currentDate()), line);
}
