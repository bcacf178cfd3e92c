// What a real import costs at the drivers: the SQLite ODBC driver's own trace (its Tracefile
// attribute) logs every statement SQLite runs, for the configuration database and for the target.

#include "app/AppSettings.h"
#include "base/LanguageTexts.h"
#include "engine/RunControl.h"
#include "mail/GMimeInit.h"
#include "store/ConfigDatabase.h"
#include "support/CoreApplication.h"
#include "support/DovecotServer.h"
#include "support/SqlProbe.h"
#include "support/TempHome.h"
#include "support/TestLanguageFile.h"
#include "startup/LoadSettings.h"
#include "tools/ConfigSeed.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <iostream>

#include <gtest/gtest.h>

namespace {

constexpr int kMessages = 200;

QByteArray orderMessage(int number)
{
    return "From: Shop <shop@webshop.example>\r\nTo: orders@demo.example\r\nSubject: Order " + QByteArray::number(number)
           + "\r\nMessage-ID: <count-" + QByteArray::number(number) + "@webshop.example>\r\n"
           + "Date: Mon, 7 Dec 2026 10:00:00 +0000\r\n\r\nOrder number: " + QByteArray::number(number) + "\r\n";
}

// The statements a driver trace shows as run ("-- took" follows each finished statement), the SQL
// texts it shows as prepared and the databases it opened.
struct DriverTrace
{
    int executed = 0;
    int opened = 0;
    QStringList prepared;

    static DriverTrace read(const QString& path)
    {
        DriverTrace trace;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return trace;
        const QString prefix = QStringLiteral("-- sqlite3_prepare_v2: ");
        for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("-- took")))
                ++trace.executed;
            else if (line.startsWith(QLatin1String("-- sqlite3_open:")))
                ++trace.opened;
            else if (line.startsWith(prefix))
                trace.prepared << line.mid(prefix.size());
        }
        return trace;
    }

    int preparedCount(const QString& start) const
    {
        int n = 0;
        for (const QString& sql : prepared)
            n += sql.startsWith(start) ? 1 : 0;
        return n;
    }
};

TEST(RunStatementCount, AMessageCostsAboutOneConfigurationStatementAndTheTargetIsOnlyDescribed)
{
    ensureCoreApplication();
    InitMailLibrary();
    DovecotServer mail;
    ASSERT_TRUE(mail.start().ok());
    TempHome home;
    ASSERT_TRUE(writeTestLanguageFile(home.resDir() + "/english.lang"));
    AppSettings& settings = appSettings();
    settings.reset();
    ASSERT_FALSE(LoadSettings(settings).has_value());
    ConfigDatabase& config = configDatabase();

    const QString targetTrace = home.path() + "/target-trace.txt";
    const QString target = SqlProbe::sqliteConnectString(home.path() + "/target.db");
    ASSERT_TRUE(SqlProbe::execute(target, "CREATE TABLE orders (order_number INTEGER, mime BLOB)").ok());
    ASSERT_TRUE(mail.addUser("count", "pw").ok());
    const ConfigSeed::Account account{"count@demo.example", 0, mail.host(), mail.imapPort(), "count", "pw", 50, 0};
    ConfigSeed::Connection connection;
    connection.name = "count";
    connection.accountId = ConfigSeed::AddAccount(config, account).valueOr(-1);
    connection.odbc = target + ";Tracefile=" + targetTrace;
    connection.table = "orders";
    connection.fields = {{"order_number", 1000, "Order number:", {}}, {"mime", 2000, {}, {}}};
    ASSERT_TRUE(ConfigSeed::AddConnection(config, connection).ok());

    // One run with the configuration connection tracing every statement it runs.
    const QString plainConfig = config.connectString();
    auto tracedRun = [&](const QString& name) {
        const QString configTrace = home.path() + "/config-" + name + ".txt";
        config.close();
        config.setConnectString(plainConfig + ";Tracefile=" + configTrace);
        QFile::remove(targetTrace);
        {
            RunControl runs(settings);
            runs.StartRun(-1);
            runs.WaitForRunEnd();
        }
        config.close();
        config.setConnectString(plainConfig);
        return DriverTrace::read(configTrace);
    };
    // What a run costs besides its messages: the same run over an empty mailbox.
    const DriverTrace empty = tracedRun("empty");
    ASSERT_GT(empty.executed, 0) << "the driver wrote no trace";
    QList<QByteArray> messages;
    for (int i = 1; i <= kMessages; ++i)
        messages << orderMessage(i);
    ASSERT_TRUE(mail.addMessages("count", "INBOX", messages).ok());
    const DriverTrace full = tracedRun("full");

    ASSERT_EQ(SqlProbe::scalar(target, "SELECT COUNT(*) FROM orders"), kMessages);
    EXPECT_EQ(SqlProbe::scalar(SqlProbe::sqliteConnectString(home.dataHome() + "/Dravik Tavrolin/tavrolin.db"),
                               "SELECT COUNT(*) FROM TAVROLIN_EML WHERE RECORDS=1"),
              kMessages);
    const double perMessage = double(full.executed - empty.executed) / kMessages;
    // The row's INSERT, and a share of the window's look-up, of the group's transaction (its rows are
    // committed together) and of the group's count with the transaction it waits in for the target's commit.
    EXPECT_LE(perMessage, 1.55) << full.executed << " statements, " << empty.executed << " without messages";
    std::cout << "configuration statements: " << full.executed << " for " << kMessages << " messages, "
              << empty.executed << " for none: " << perMessage << " per message\n";

    // The target test describes the table and reads none of its rows.
    const DriverTrace targetStatements = DriverTrace::read(targetTrace);
    const QRegularExpression tableRead(QStringLiteral("^SELECT \\* FROM \"orders\"(?! WHERE 1=0$)"));
    for (const QString& sql : targetStatements.prepared)
        EXPECT_FALSE(tableRead.match(sql).hasMatch()) << sql.toStdString();
    EXPECT_EQ(targetStatements.preparedCount("SELECT * FROM \"orders\" WHERE 1=0"), 2);  // the column sync and the test
    EXPECT_EQ(targetStatements.opened, 1) << "the column sync, the test and the import share one connection";

    settings.reset();
    languageTexts().clear();
}

}  // namespace
