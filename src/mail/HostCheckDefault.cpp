#include "mail/HostCheck.h"

#include "mail/HostResolver.h"

bool HostExists(const QString& host)
{
    // The probe answers belong to the process: every check shares them.
    static std::mutex probeMutex;
    static QStringList probeAnswers;
    static bool probed = false;
    return HostExists(host, {probeMutex, probeAnswers, probed},
                      [](const QString& name, int timeoutMs) { return HostResolver::lookup(name, timeoutMs); });
}
