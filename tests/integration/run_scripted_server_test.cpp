// Mailbox runs against scripted servers, for what a real server does not do on request: a header of a
// batch that does not come back.

#include "app/AppSettings.h"
#include "base/LanguageTexts.h"
#include "engine/RunControl.h"
#include "mail/GMimeInit.h"
#include "store/ConfigDatabase.h"
#include "support/CoreApplication.h"
#include "support/ScriptedServer.h"
#include "support/SqlProbe.h"
#include "support/TempHome.h"
#include "support/TestLanguageFile.h"
#include "startup/LoadSettings.h"
#include "tools/ConfigSeed.h"

#include <QByteArrayList>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

namespace {

QByteArray orderMessage(int number)
{
    return "From: Shop <shop@webshop.example>\r\nTo: orders@demo.example\r\nSubject: Order " + QByteArray::number(number)
           + "\r\nMessage-ID: <scripted-" + QByteArray::number(number) + "@webshop.example>\r\n"
           + "Date: Mon, 7 Dec 2026 10:00:00 +0000\r\n\r\nOrder number: " + QByteArray::number(number) + "\r\n";
}

// POP3 with three messages; the server refuses the header of message 2.
QByteArray pop3Answer(const QByteArray& line)
{
    const QList<QByteArray> words = line.split(' ');
    const QByteArray command = words.value(0).toUpper();
    const int number = words.value(1).toInt();
    if (command == "USER" || command == "PASS" || command == "DELE")
        return "+OK\r\n";
    if (command == "STAT")
        return "+OK 3 300\r\n";
    if (command == "UIDL")
        return "+OK\r\n1 u1\r\n2 u2\r\n3 u3\r\n.\r\n";
    if (command == "TOP" && number == 2)
        return "-ERR header gone\r\n";
    if ((command == "TOP" || command == "RETR") && number >= 1 && number <= 3)
        return "+OK\r\n" + orderMessage(number) + ".\r\n";
    if (command == "QUIT")
        return {};
    return "-ERR unknown\r\n";
}

QByteArray imapLiteral(const QByteArray& bytes)
{
    return '{' + QByteArray::number(bytes.size()) + "}\r\n" + bytes;
}

// IMAP with three messages (UIDs 11, 12, 13); the header batch leaves out the third.
QByteArray imapAnswer(const QByteArray& line)
{
    const qsizetype space = line.indexOf(' ');
    const QByteArray tag = line.left(space);
    const QByteArray command = line.mid(space + 1);
    const QByteArray ok = tag + " OK done\r\n";
    if (command.startsWith("LOGIN") || command.startsWith("UID STORE") || command.startsWith("UID EXPUNGE")
        || command.startsWith("EXPUNGE") || command.startsWith("CLOSE"))
        return ok;
    if (command.startsWith("CAPABILITY"))
        return "* CAPABILITY IMAP4rev1 UIDPLUS\r\n" + ok;
    if (command.startsWith("SELECT"))
        return "* 3 EXISTS\r\n" + ok;
    if (command.startsWith("FETCH 1:3")) {
        QByteArray items;
        for (int n = 1; n <= 2; ++n)
            items += "* " + QByteArray::number(n) + " FETCH (UID " + QByteArray::number(10 + n)
                     + " FLAGS () BODY[HEADER] " + imapLiteral(orderMessage(n)) + ")\r\n";
        return items + ok;
    }
    if (command.startsWith("UID FETCH 1")) {
        const int uid = command.mid(10).split(' ').value(0).toInt();
        return "* " + QByteArray::number(uid - 10) + " FETCH (UID " + QByteArray::number(uid) + " BODY[] "
               + imapLiteral(orderMessage(uid - 10)) + ")\r\n" + ok;
    }
    if (command.startsWith("LOGOUT"))
        return "* BYE bye\r\n" + ok;
    return tag + " BAD unknown\r\n";
}

class ScriptedRun : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ensureCoreApplication();
        InitMailLibrary();
    }

    void SetUp() override
    {
        ASSERT_TRUE(writeTestLanguageFile(m_home.resDir() + "/english.lang"));
        m_target = SqlProbe::sqliteConnectString(m_home.path() + "/target.db");
        ASSERT_TRUE(SqlProbe::execute(m_target, "CREATE TABLE orders (order_number INTEGER)").ok());
        appSettings().reset();
        ASSERT_FALSE(LoadSettings(appSettings()).has_value());
    }

    void TearDown() override
    {
        appSettings().reset();
        configDatabase().close();
        languageTexts().clear();
    }

    // Runs one connection of a new account on the scripted server and gives the log lines of the run.
    QStringList runConnection(int serverType, quint16 port, int oldMessages, int maxMessages = 100)
    {
        ConfigSeed::Account account{"orders@demo.example", serverType, "127.0.0.1", port, "joe", "pw", maxMessages, 0};
        const int accountId = ConfigSeed::AddAccount(configDatabase(), account).valueOr(-1);
        ConfigSeed::Connection connection;
        connection.name = "scripted";
        connection.accountId = accountId;
        connection.odbc = m_target;
        connection.table = "orders";
        connection.oldMessages = oldMessages;
        connection.fields = {{"order_number", 1000, "Order number:", {}}};
        const Result<int> id = ConfigSeed::AddConnection(configDatabase(), connection);
        EXPECT_TRUE(id.ok()) << id.error().toStdString();
        RunControl runs(appSettings());
        runs.StartRun(id.valueOr(-1));
        runs.WaitForRunEnd();
        return appSettings().activityLog().listLines();
    }

    // How many recorded commands begin with the prefix.
    static int countCommands(const QByteArrayList& commands, const QByteArray& prefix)
    {
        return int(std::count_if(commands.begin(), commands.end(),
                                 [&prefix](const QByteArray& c) { return c.contains(prefix); }));
    }

    long long rows() const { return SqlProbe::scalar(m_target, "SELECT COUNT(*) FROM orders"); }

    static QString joined(const QStringList& lines) { return lines.join('\n'); }

    TempHome m_home;
    QString m_target;
};

TEST_F(ScriptedRun, Pop3LogsAMissingHeaderAndDeletesOnlyWhatItImported)
{
    ScriptedServer server("+OK ready\r\n", pop3Answer);
    const QStringList lines = runConnection(3, server.port(), 1);

    EXPECT_EQ(rows(), 2) << joined(lines).toStdString();
    EXPECT_TRUE(joined(lines).contains(" #1424 2 E: TOP: -ERR header gone\n")) << joined(lines).toStdString();
    const QByteArrayList commands = server.commands();
    EXPECT_TRUE(commands.contains("DELE 1"));
    EXPECT_TRUE(commands.contains("DELE 3"));
    EXPECT_FALSE(commands.contains("DELE 2"));
}

TEST_F(ScriptedRun, ImapMissingHeaderIsLoggedAndClearsTheExpungeMark)
{
    ScriptedServer server("* OK [CAPABILITY IMAP4rev1 UIDPLUS] ready\r\n", imapAnswer);
    const QStringList lines = runConnection(0, server.port(), 1);

    EXPECT_EQ(rows(), 2) << joined(lines).toStdString();
    const QString text = joined(lines);
    EXPECT_TRUE(text.contains(" #1423 2(1). E: ")) << text.toStdString();
    // The unreadable header came after the last message this run marked: nothing is expunged.
    const QByteArrayList commands = server.commands();
    EXPECT_EQ(countCommands(commands, "UID STORE"), 2);
    EXPECT_EQ(countCommands(commands, "EXPUNGE"), 0) << commands.join('\n').toStdString();
    EXPECT_FALSE(text.contains("#1413"));
    EXPECT_TRUE(text.contains(" 2 #1431\n")) << text.toStdString();
}

TEST_F(ScriptedRun, TheLargestBatchSizeAsksForOneBatch)
{
    ScriptedServer server("* OK [CAPABILITY IMAP4rev1 UIDPLUS] ready\r\n", imapAnswer);
    const QStringList lines = runConnection(0, server.port(), 0, INT_MAX);

    EXPECT_EQ(lines.filter(" #1407 ").size(), 1) << joined(lines).toStdString();
    EXPECT_TRUE(joined(lines).contains(" #1407 1-3\n")) << joined(lines).toStdString();
    EXPECT_EQ(countCommands(server.commands(), "FETCH 1:3"), 1);
}

}  // namespace
