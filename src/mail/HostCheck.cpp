/*
 * Decides whether a host name exists by comparing its address with the resolver's answers for the
 * probe names. HostExists fills the shared DnsProbeState once, under its mutex, with the answers
 * of runProbes; later calls copy those answers and look up only the host.
 */
#include "mail/HostCheck.h"

#include "base/StopFlag.h"
#include "mail/HostResolver.h"

#include <system_error>
#include <thread>
#include <vector>

namespace {

// The probes run side by side: the first call waits for one time-out, not for nine in a row.
QStringList runProbes(const HostLookup& lookup)
{
    const QStringList& names = dnsProbeNames();
    // Sized up front and never resized, so each worker's reference to its own slot stays valid
    // while the threads run.
    std::vector<QString> answers(static_cast<size_t>(names.size()));
    std::vector<std::thread> workers;
    for (size_t i = 0; i < answers.size(); ++i) {
        const QString name = names.at(static_cast<qsizetype>(i));
        QString& answer = answers[i];
        try {
            workers.emplace_back([&lookup, name, &answer] { answer = lookup(name, HostResolver::kDefaultTimeoutMs); });
        } catch (const std::system_error&) {
            // When no thread can be started, that probe runs here on the calling thread instead.
            answer = lookup(name, HostResolver::kDefaultTimeoutMs);
        }
    }
    for (std::thread& worker : workers)
        worker.join();
    return QStringList(answers.begin(), answers.end());
}

} // namespace

const QStringList& dnsProbeNames()
{
    static const QStringList names = {
        QStringLiteral("qv7k2m.dravik-probe.invalid"), QStringLiteral("x3n8wd.dravik-probe.invalid"),
        QStringLiteral("p9r4tz.dravik-probe.invalid"), QStringLiteral("b6h1cy.dravik-probe.invalid"),
        QStringLiteral("m2j5sf.dravik-probe.invalid"), QStringLiteral("w8e3ul.dravik-probe.invalid"),
        QStringLiteral("k4g7oa.dravik-probe.invalid"), QStringLiteral("t1z6vn.dravik-probe.invalid"),
        QStringLiteral("f5d9qi.dravik-probe.invalid"),
    };
    return names;
}

bool HostExists(const QString& host, DnsProbeState state, const HostLookup& lookup, const StopFlag* stop)
{
    QStringList probeAnswers;
    {
        // Held during the probes, so concurrent first callers wait for them and the probes run
        // only once.
        std::lock_guard<std::mutex> lock(state.mutex);
        if (!state.probed) {
            QStringList answers = runProbes(lookup);
            // Probes cut short would leave the process a resolver that seems to answer nothing.
            if (StopFlag::raised(stop))
                return false;
            state.answers = std::move(answers);
            state.probed = true;
        }
        probeAnswers = state.answers;
    }
    const QString address = lookup(host, HostResolver::kDefaultTimeoutMs);
    if (address.isEmpty())
        return false;
    return !probeAnswers.contains(address, Qt::CaseSensitive);
}
