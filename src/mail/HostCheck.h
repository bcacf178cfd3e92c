#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>

class StopFlag;

// Looks a host name up with a wait limit in ms; gives the address text or the empty text.
using HostLookup = std::function<QString(const QString& host, int timeoutMs)>;

// Whether a host name exists (HostExists, or a stand-in in tests); a wait ends early once stop is raised.
using HostExistsCheck = std::function<bool(const QString& host, const StopFlag& stop)>;

// The process-wide answers of the wildcard-resolver probe and their guard.
struct DnsProbeState
{
    std::mutex& mutex;
    QStringList& answers;
    bool& probed;
};

// The nine probe names; they lie under a top-level domain that never exists.
const QStringList& dnsProbeNames();

// True when the host resolves to an address that none of the probe names resolved to: behind a resolver
// that answers every name, a misspelt server name still gives false. The probes run once per process,
// at the first call, also when they all fail, unless stop (when given) cut them short.
bool HostExists(const QString& host, const StopFlag* stop = nullptr);
// HostExists as a check to hand on.
HostExistsCheck SystemHostCheck();

// The same on a given probe state and look-up function (tests, and callers with their own resolver).
bool HostExists(const QString& host, DnsProbeState state, const HostLookup& lookup, const StopFlag* stop = nullptr);
