/*
 * Snapshots the settings into one value: the locale from the German flag, TLS options, the mail
 * deadline and the target connect options.
 */
#include "engine/EngineOptions.h"

#include "app/AppSettings.h"
#include "engine/MailAccount.h"
#include "engine/TargetSettings.h"

EngineOptions EngineOptions::of(const AppSettings& settings)
{
    return {FieldLocale::of(settings.values().m_bGerman), TlsOptionsOf(settings), MailDeadlineMsOf(settings),
            TargetConnectOptions(settings)};
}
