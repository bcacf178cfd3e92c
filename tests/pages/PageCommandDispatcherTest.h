#pragma once

#include "app/AppSettings.h"
#include "app/IniFile.h"
#include "engine/RunControl.h"
#include "pages/PageCommandDispatcher.h"
#include "support/FakePageContext.h"
#include "support/LoadedSettingsTest.h"
#include "support/TestLanguageFile.h"

#include <QUrl>

#include <gtest/gtest.h>

// The page commands on real settings, config.ini, configuration database and run control in a private
// home; only the window's shell, choosers, boxes and clock are stand-ins. Shared by the test files of the
// command tables, so that their tests stay one suite.
class PageCommandDispatcherTest : public LoadedSettingsTest
{
protected:
    static inline const QString kRefusal = QStringLiteral("refused by the test");

    static QString text(int slot) { return testLanguageText(slot); }

    void SetUp() override
    {
        LoadedSettingsTest::SetUp();
        if (HasFatalFailure())
            return;
        m_window.onRunRequest = [this](int id) { m_runs.StartRun(id); };
        m_window.runActive = [this] { return m_runs.isRunning(); };
    }
    void TearDown() override
    {
        m_runs.WaitForRunEnd();
        LoadedSettingsTest::TearDown();
    }

    CommandLink click(const QString& command) { return m_dispatcher.dispatch(QUrl("http://tavrolin.invalid/" + command)); }
    int iniInt(const char* key) const { return IniFile(appSettings().values().m_strIniPath).readInt("CONFIG", key, -1); }
    QString iniString(const char* key) const
    {
        return IniFile(appSettings().values().m_strIniPath).readString("CONFIG", key, "(none)");
    }

    RunControl m_runs{appSettings()};
    FakePageContext m_window;
    PageCommandDispatcher m_dispatcher{appSettings(), m_window};
};
