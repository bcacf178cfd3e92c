#include "app/AppSettings.h"

#include "app/AppPaths.h"
#include "base/LocalTime.h"

#include <QDateTime>

#include <ctime>
#include <optional>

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
    // The C library's local time, as Qt's would read the zone file again for every line.
    const std::optional<std::tm> now = localFields(std::time(nullptr));
    const QDate date = now ? QDate(now->tm_year + 1900, now->tm_mon + 1, now->tm_mday) : QDate();
    const QTime time = now ? QTime(now->tm_hour, now->tm_min, now->tm_sec) : QTime();
    const QString line = ActivityLog::formatLine(time, text);
    // The day is that of the line, so a line after midnight starts the next file.
    if (!logFolder.isEmpty() && date.isValid())
        m_log.appendToFile(ActivityLog::dayFilePath(logFolder, date), line);
    if (!silent)
        m_log.addLine(line);
}
