#include "store/support/ConfigDbFixture.h"

#include "app/AppSettings.h"
#include "store/ConfigDatabase.h"

#include <QDir>

void ConfigDbFixture::SetUp()
{
    appSettings().reset();
    m_dataFolder = m_home.dataHome() + "/Dravik Tavrolin/";
    ASSERT_TRUE(QDir().mkpath(m_dataFolder));
    appSettings().m_strDataFolder = m_dataFolder;
    ASSERT_FALSE(BootstrapConfigDatabase(appSettings()).has_value());
    ASSERT_TRUE(configDatabase().isOpen()) << configDatabase().lastOpenError().toStdString();
}

void ConfigDbFixture::TearDown()
{
    configDatabase().close();
    configDatabase().setConnectString(QString());
    appSettings().reset();
}
