// tavrolin-seed reads the key piece and the data folder from config.ini, as the program does.

#include "store/ConfigDatabase.h"
#include "store/CredentialCipher.h"
#include "store/StoredText.h"
#include "support/SqlProbe.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

TEST(SeedTool, WritesWithTheConfiguredKeyPieceIntoTheConfiguredDataFolder)
{
    TempHome home;
    const QString data = home.path() + "/elsewhere";
    // The config.ini in the temporary home names a key piece and a data folder outside the default
    // place; the tool must take both from it.
    home.writeFile("config/Dravik/Tavrolin/config.ini",
                   ("[CONFIG]\nCIPHERPIECE=a-piece-of-this-installation\nDATA=" + data + "\n").toUtf8());
    QProcess seed;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The password reaches the tool through the variable named by password-env, so it is not among
    // the process arguments.
    environment.insert("SEED_PASSWORD", "s3cret");
    seed.setProcessEnvironment(environment);
    seed.start(TAVROLIN_BINARY_DIR "/tavrolin-seed",
               {"account", "email=a@example.com", "user=joe", "password-env=SEED_PASSWORD"});
    ASSERT_TRUE(seed.waitForFinished(30000));
    ASSERT_EQ(seed.exitCode(), 0) << seed.readAllStandardError().toStdString();
    ASSERT_TRUE(QFileInfo::exists(data + "/tavrolin.db"));
    // Nothing may be written to the default data folder when config.ini names another.
    EXPECT_FALSE(QFileInfo::exists(home.dataHome() + "/Dravik Tavrolin/tavrolin.db"));

    const auto rows = SqlProbe::rows(SqlProbe::sqliteConnectString(data + "/tavrolin.db"),
                                     "SELECT hex(PASS) FROM TAVROLIN_ACCOUNTS");
    ASSERT_TRUE(rows.ok()) << rows.error().toStdString();
    ASSERT_EQ(rows.value().size(), 1);
    // PASS is read back as hex and unpacked. It must decrypt with the configured key piece, while
    // a cipher built without that piece gets an empty text.
    const QString stored = LoadTextFromBinary(QByteArray::fromHex(rows.value()[0][0].toLatin1()));
    EXPECT_EQ(CredentialCipher("a-piece-of-this-installation").decrypt(stored), "s3cret");
    EXPECT_TRUE(CredentialCipher().decrypt(stored).isEmpty());
}

}  // namespace
