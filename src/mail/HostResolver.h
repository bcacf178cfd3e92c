#pragma once

#include <QString>

class StopFlag;

// Host name look-up with a bounded wait.
class HostResolver
{
public:
    static constexpr int kDefaultTimeoutMs = 3000;

    // The host's first address as text (IPv4 preferred), or the empty text when the name does not resolve
    // within timeoutMs or stop (when given) is raised first. Never waits longer: a look-up that is still
    // running is left to finish on its own.
    static QString lookup(const QString& host, int timeoutMs = kDefaultTimeoutMs, const StopFlag* stop = nullptr);

    // The look-up without a time-out, on the calling thread.
    static QString lookupBlocking(const QString& host);
};
