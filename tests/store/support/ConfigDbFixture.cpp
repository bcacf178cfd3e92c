/*
 * Before each test, resets the settings, points the data folder at a new folder under the
 * temporary home, and opens the database through BootstrapConfigDatabase. Afterwards it closes the
 * connection and clears its connect string and the settings.
 */
#include "store/support/ConfigDbFixture.h"

#include "app/AppSettings.h"
#include "store/ConfigDatabase.h"

#include <QDir>

void ConfigDbFixture::SetUp()
{
    appSettings().reset();
    m_dataFolder = m_home.dataHome() + "/Dravik Tavrolin/";
    ASSERT_TRUE(QDir().mkpath(m_dataFolder));
    appSettings().change([&](SettingsValues& v) { v.m_strDataFolder = m_dataFolder; });
    ASSERT_EQ(BootstrapConfigDatabase(appSettings()), ConfigBootstrap::Opened);
    ASSERT_TRUE(configDatabase().isOpen()) << configDatabase().lastOpenError().toStdString();
}

void ConfigDbFixture::TearDown()
{
    configDatabase().close();
    configDatabase().setConnectString(QString());
    appSettings().reset();
}
