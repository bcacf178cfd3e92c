/*
 * Tests HostExists, which decides whether a mail host name exists even behind resolvers that
 * answer every name. Before its first look-up it resolves nine probe names under .invalid once and
 * keeps their answers in a DnsProbeState. The tests expect a name that resolves only to a probe's
 * answer to count as missing. FakeResolver supplies the look-up function and counts calls, while
 * ProbeState owns the mutex, answers and flag that state() refers to. The probes run once per
 * state, even when all fail or four threads call at once.
 */
#include "mail/HostCheck.h"

#include "mail/HostResolver.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QSet>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// A resolver that answers from a table, counts its calls and can answer every other name with one address.
struct FakeResolver
{
    QMap<QString, QString> known;
    QString wildcard;
    std::atomic<int> calls{0};
    std::atomic<int> probeCalls{0};

    HostLookup function()
    {
        // Every call must pass the default timeout. Names under .invalid are counted as probes,
        // and unknown names get the wildcard address, which is empty unless a test sets it.
        return [this](const QString& host, int timeoutMs) {
            EXPECT_EQ(timeoutMs, HostResolver::kDefaultTimeoutMs);
            ++calls;
            if (host.endsWith(QLatin1String(".invalid")))
                ++probeCalls;
            return known.value(host, wildcard);
        };
    }
};

struct ProbeState
{
    std::mutex mutex;
    QStringList answers;
    bool probed = false;

    // std::mutex cannot be copied, so the returned state refers to these members; a ProbeState
    // must outlive every call that uses it.
    DnsProbeState state() { return {mutex, answers, probed}; }
};

} // namespace

TEST(HostCheck, ProbeNamesAreNineDistinctNamesUnderInvalid)
{
    const QStringList& names = dnsProbeNames();
    ASSERT_EQ(names.size(), 9);
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), 9);
    for (const QString& name : names)
        EXPECT_TRUE(name.endsWith(QLatin1String(".invalid"))) << name.toStdString();
}

TEST(HostCheck, WithAnHonestResolverAnsweredNamesExist)
{
    FakeResolver resolver;
    resolver.known = {{"mail.example.org", "192.0.2.10"}};
    ProbeState probe;

    EXPECT_TRUE(HostExists(QStringLiteral("mail.example.org"), probe.state(), resolver.function()));
    EXPECT_FALSE(HostExists(QStringLiteral("mial.example.org"), probe.state(), resolver.function()));
    EXPECT_FALSE(HostExists(QString(), probe.state(), resolver.function()));
    EXPECT_TRUE(probe.probed);
    // Nine empty answers, because the honest resolver knows none of the probe names.
    EXPECT_EQ(probe.answers, QStringList(QList<QString>(9)));
    // Nine probes once, then one look-up per call.
    EXPECT_EQ(resolver.probeCalls.load(), 9);
    // 9 probes plus one look-up for each of the three calls, so the empty name still costs a
    // look-up.
    EXPECT_EQ(resolver.calls.load(), 12);
}

TEST(HostCheck, BehindAWildcardResolverAMisspeltNameDoesNotExist)
{
    FakeResolver resolver;
    resolver.known = {{"mail.example.org", "192.0.2.10"}};
    resolver.wildcard = QStringLiteral("198.51.100.7");
    ProbeState probe;

    EXPECT_FALSE(HostExists(QStringLiteral("mial.example.org"), probe.state(), resolver.function()));
    EXPECT_TRUE(HostExists(QStringLiteral("mail.example.org"), probe.state(), resolver.function()));
    EXPECT_EQ(probe.answers.size(), 9);
    // Every probe got the wildcard address, which is how the misspelt name's answer is recognised
    // as invented.
    EXPECT_EQ(probe.answers.count(QStringLiteral("198.51.100.7")), 9);
}

TEST(HostCheck, ProbesRunOncePerProcessEvenWhenAllFailed)
{
    FakeResolver resolver;  // the network is down: nothing resolves
    ProbeState probe;
    EXPECT_FALSE(HostExists(QStringLiteral("mail.example.org"), probe.state(), resolver.function()));
    // All nine probes answered empty while nothing resolved, and the state is not filled again.
    // The call below, with a wildcard now in place, makes no new probes.
    EXPECT_EQ(probe.answers, QStringList(QList<QString>(9)));

    resolver.known = {{"mail.example.org", "192.0.2.10"}};
    resolver.wildcard = QStringLiteral("198.51.100.7");
    EXPECT_TRUE(HostExists(QStringLiteral("mail.example.org"), probe.state(), resolver.function()));
    EXPECT_EQ(resolver.probeCalls.load(), 9);
}

TEST(HostCheck, TwoFirstCallsAtOnceProbeOnce)
{
    FakeResolver resolver;
    resolver.known = {{"mail.example.org", "192.0.2.10"}};
    ProbeState probe;
    std::atomic<int> found{0};
    std::vector<std::thread> threads;
    // Four threads start on one fresh state, and the mutex must let exactly one of them run the
    // probes.
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            if (HostExists(QStringLiteral("mail.example.org"), probe.state(), resolver.function()))
                ++found;
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(found.load(), 4);
    EXPECT_EQ(resolver.probeCalls.load(), 9);
    EXPECT_EQ(probe.answers.size(), 9);
}

TEST(HostCheck, ProcessWideCheckKnowsLocalhostAndRefusesInvalidNames)
{
    // Real look-ups: the probes and the second name stay under .invalid, localhost comes from the hosts file.
    EXPECT_TRUE(HostExists(QStringLiteral("localhost")));
    // The one-argument overload uses the process-wide probe state and the system resolver.
    EXPECT_FALSE(HostExists(QStringLiteral("no-such-host.tavrolin-test.invalid")));
}
