#pragma once

#include "app/AppSettings.h"
#include "base/LanguageTexts.h"
#include "startup/LoadSettings.h"
#include "store/ConfigDatabase.h"
#include "support/CoreApplication.h"
#include "support/TempHome.h"
#include "support/TestLanguageFile.h"

#include <gtest/gtest.h>

// A test in a home of its own whose settings are loaded with the numbered test language file; a derived
// SetUp calls this one first.
class LoadedSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureCoreApplication();
        ASSERT_TRUE(writeTestLanguageFile(m_home.resDir() + "/english.lang"));
        appSettings().reset();
        ASSERT_FALSE(LoadSettings(appSettings()).has_value());
    }
    void TearDown() override
    {
        configDatabase().close();
        languageTexts().clear();
        appSettings().reset();
    }

    TempHome m_home;
};
