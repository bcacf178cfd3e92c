/*
 * Hands each log line of the run to the settings' activity log.
 */
#include "engine/RunContext.h"

#include "app/AppSettings.h"

void RunContext::log(const QString& text) const
{
    m_settings.AddLogLine(text);
}
