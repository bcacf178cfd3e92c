/*
 * Checks HostResolver::lookup against the system resolver. Localhost gives a loopback address,
 * literal addresses come back unchanged, and empty or blank names give an empty string. A name
 * under .invalid or a zero wait returns empty without outlasting the wait.
 */
#include "mail/HostResolver.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

TEST(HostResolver, ResolvesLocalhostToALoopbackAddress)
{
    const QString address = HostResolver::lookup(QStringLiteral("localhost"));
    EXPECT_TRUE(address == QLatin1String("127.0.0.1") || address == QLatin1String("::1")) << address.toStdString();
    EXPECT_EQ(HostResolver::lookup(QStringLiteral("127.0.0.1")), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(HostResolver::lookup(QStringLiteral("::1")), QStringLiteral("::1"));
    EXPECT_TRUE(HostResolver::lookup(QString()).isEmpty());
    EXPECT_TRUE(HostResolver::lookup(QStringLiteral("   ")).isEmpty());
}

TEST(HostResolver, ANameUnderInvalidGivesNothingWithinTheWait)
{
    // Whether the system resolver answers at once or not at all, the call returns after the wait at most.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(HostResolver::lookup(QStringLiteral("no-such-host.tavrolin-test.invalid"), 300).isEmpty());
    // Two seconds leaves room above the 300 ms wait for a slow machine, yet still catches a call
    // that waits for the system resolver's own timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST(HostResolver, AZeroWaitReturnsAtOnce)
{
    const auto start = std::chrono::steady_clock::now();
    (void)HostResolver::lookup(QStringLiteral("slow-or-missing.tavrolin-test.invalid"), 0);
    // A wait of zero must not be taken as waiting without limit.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

} // namespace
