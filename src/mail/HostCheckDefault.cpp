#include "mail/HostCheck.h"

#include "app/AppSettings.h"
#include "mail/HostResolver.h"

bool HostExists(const QString& host)
{
    AppSettings& settings = appSettings();
    return HostExists(host, {settings.m_dnsProbeMutex, settings.m_dnsProbeAnswers, settings.m_bDnsProbed},
                      [](const QString& name, int timeoutMs) { return HostResolver::lookup(name, timeoutMs); });
}
