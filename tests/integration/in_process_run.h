#pragma once

#include "app/AppSettings.h"
#include "base/LanguageTexts.h"
#include "startup/LoadSettings.h"
#include "mail/GMimeInit.h"
#include "store/ConfigDatabase.h"
#include "support/CoreApplication.h"
#include "support/DovecotServer.h"
#include "support/SqlProbe.h"
#include "support/TempHome.h"
#include "support/TestLanguageFile.h"

#include <gtest/gtest.h>

#include <memory>

// The world of a test that runs imports in this process: the numbered test language file in the home, an
// SQLite target with an empty `orders (order_number INTEGER)` table (its connection string in target), and
// the settings loaded, so that the configuration database is open in this process.
inline ::testing::AssertionResult SetUpInProcessRun(const TempHome& home, QString& target)
{
    if (!writeTestLanguageFile(home.resDir() + "/english.lang"))
        return ::testing::AssertionFailure() << "no test language file";
    target = SqlProbe::sqliteConnectString(home.path() + "/target.db");
    if (const Status made = SqlProbe::execute(target, "CREATE TABLE orders (order_number INTEGER)"); !made)
        return ::testing::AssertionFailure() << made.error().toStdString();
    appSettings().reset();
    if (LoadSettings(appSettings()).has_value())
        return ::testing::AssertionFailure() << "the settings did not load";
    return ::testing::AssertionSuccess();
}

inline void TearDownInProcessRun()
{
    appSettings().reset();
    configDatabase().close();
    languageTexts().clear();
}

// A private Dovecot for a suite's in-process runs; empty when it cannot start (each test then fails).
inline std::unique_ptr<DovecotServer> StartSuiteDovecot()
{
    ensureCoreApplication();
    InitMailLibrary();
    auto mail = std::make_unique<DovecotServer>();
    if (!mail->start())
        mail.reset();
    return mail;
}
