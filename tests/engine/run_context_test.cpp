#include "engine/RunContext.h"

#include "app/AppSettings.h"

#include <gtest/gtest.h>

namespace {

// What the engine reads of the settings is read once as the run starts: a change during the run counts
// from the next one.
TEST(RunContext, TakesTheEngineOptionsFromTheSettingsOnceAsTheRunStarts)
{
    AppSettings settings;
    settings.change([](SettingsValues& v) {
        v.m_bGerman = true;
        v.m_strTlsCaFile = QStringLiteral("/etc/extra-ca.pem");
        v.m_bTlsVerify = false;
        v.m_nMailDeadlineSeconds = 7;
        v.m_nDbDeadlineSeconds = 9;
    });
    const RunContext run(settings);
    settings.reset();

    const EngineOptions& options = run.options();
    EXPECT_EQ(options.fieldLocale.lineEndToken, QStringLiteral("[ZEILENENDE]"));
    EXPECT_EQ(options.fieldLocale.decimalSeparator, QLatin1Char(','));
    EXPECT_EQ(options.fieldLocale.thousandsSeparator, QLatin1Char('.'));
    EXPECT_EQ(options.tls.caFile, QStringLiteral("/etc/extra-ca.pem"));
    EXPECT_FALSE(options.tls.verifyPeer);
    EXPECT_EQ(options.mailDeadlineMs, 7000);
    EXPECT_EQ(options.target.loginTimeoutSeconds, 9);
    EXPECT_EQ(options.target.queryTimeoutSeconds, 9);
    EXPECT_EQ(options.target.callDeadlineSeconds, 14);
    EXPECT_FALSE(options.target.readOnly);
}

}  // namespace
