#include "app/AppSettings.h"

#include "app/AppPaths.h"

#include <QDateTime>

AppSettings& appSettings()
{
    static AppSettings settings;
    return settings;
}

void SettingsValues::setDataFolder(const QString& folder, const QString& computerName)
{
    m_strDataFolder = AppPaths::withSeparator(folder);
    m_strLogFolder = m_strDataFolder + QStringLiteral("logs/") + computerName + QLatin1Char('/');
    m_strEmlFolder = m_strDataFolder + QStringLiteral("eml/");
}

SettingsValues AppSettings::values() const
{
    std::lock_guard lock(m_mutex);
    return m_values;
}

void AppSettings::change(const std::function<void(SettingsValues&)>& edit)
{
    std::lock_guard lock(m_mutex);
    edit(m_values);
}

void AppSettings::reset()
{
    {
        std::lock_guard lock(m_mutex);
        m_values = {};
    }
    m_log.clearList();
}

void AppSettings::AddLogLine(const QString& text)
{
    bool silent = false;
    QString logFolder;
    {
        std::lock_guard lock(m_mutex);
        silent = m_values.m_bSilent;
        logFolder = m_values.m_strLogFolder;
    }
    const QDateTime now = QDateTime::currentDateTime();
    const QString line = ActivityLog::formatLine(now.time(), text);
    // The day is that of the line, so a line after midnight starts the next file.
    if (!logFolder.isEmpty())
        ActivityLog::appendToFile(ActivityLog::dayFilePath(logFolder, now.date()), line);
    if (!silent)
        m_log.addLine(line);
}
