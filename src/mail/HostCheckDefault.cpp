#include "mail/HostCheck.h"

#include "mail/HostResolver.h"

bool HostExists(const QString& host, const StopFlag* stop)
{
    // The probe answers belong to the process: every check shares them.
    static std::mutex probeMutex;
    static QStringList probeAnswers;
    static bool probed = false;
    return HostExists(
        host, {probeMutex, probeAnswers, probed},
        [stop](const QString& name, int timeoutMs) { return HostResolver::lookup(name, timeoutMs, stop); }, stop);
}

HostExistsCheck SystemHostCheck()
{
    return [](const QString& host, const StopFlag& stop) { return HostExists(host, &stop); };
}
