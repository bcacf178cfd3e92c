// Run control in-process: stop requests, one worker at a time, the end-of-run notification.

#include "app/AppSettings.h"
#include "base/LanguageTexts.h"
#include "app/UiHooks.h"
#include "engine/RunControl.h"
#include "mail/GMimeInit.h"
#include "store/ConfigDatabase.h"
#include "support/CoreApplication.h"
#include "support/DovecotServer.h"
#include "support/PostgresServer.h"
#include "support/SqlProbe.h"
#include "support/TempHome.h"
#include "support/TestLanguageFile.h"
#include "tools/ConfigSeed.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace {

QByteArray orderMessage(int number)
{
    return "From: Shop <shop@webshop.example>\r\nTo: orders@demo.example\r\nSubject: Order " + QByteArray::number(number)
           + "\r\nMessage-ID: <run-" + QByteArray::number(number) + "@webshop.example>\r\n"
           + "Date: Mon, 7 Dec 2026 10:00:00 +0000\r\n\r\nOrder number: " + QByteArray::number(number) + "\r\n";
}

// Stands in for the main window: records what the run reports and can act on a log line.
class RecordingUi : public UiHooks
{
public:
    void logLineAdded(const QString& line) override
    {
        std::function<void(const QString&)> hook;
        {
            std::lock_guard lock(m_mutex);
            m_lines << line;
            hook = onLine;
        }
        if (hook)
            hook(line);
    }
    void runStateChanged(bool running) override
    {
        std::lock_guard lock(m_mutex);
        m_states << (running ? "running" : "idle");
    }
    void trayNotification(const QString& title, const QString& text) override
    {
        std::lock_guard lock(m_mutex);
        m_balloons << title + "|" + text;
    }
    int screenDpi() const override { return -1; }
    bool fontExists(const QString&) const override { return false; }

    QStringList lines() const
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }
    int count(const QString& text) const
    {
        int n = 0;
        for (const QString& line : lines())
            n += line.contains(text) ? 1 : 0;
        return n;
    }

    std::function<void(const QString&)> onLine;
    QStringList m_states;
    QStringList m_balloons;

private:
    mutable std::mutex m_mutex;
    QStringList m_lines;
};

class RunControl : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ensureCoreApplication();
        InitMailLibrary();
        s_mail = std::make_unique<DovecotServer>();
        if (!s_mail->start())
            s_mail.reset();
    }
    static void TearDownTestSuite() { s_mail.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(s_mail);
        ASSERT_TRUE(writeTestLanguageFile(m_home.resDir() + "/english.lang"));
        m_target = SqlProbe::sqliteConnectString(m_home.path() + "/target.db");
        ASSERT_TRUE(SqlProbe::execute(m_target, "CREATE TABLE orders (order_number INTEGER)").ok());
        AppSettings& settings = appSettings();
        settings.reset();
        settings.m_pUi = &m_ui;
        ASSERT_FALSE(settings.LoadSettings().has_value());
        m_config = &configDatabase();
    }

    void TearDown() override
    {
        WaitForRunEnd(appSettings());
        appSettings().reset();
        configDatabase().close();
        languageTexts().clear();
    }

    QString addConnection(const QString& name, const QList<QByteArray>& messages,
                          const std::function<void(ConfigSeed::Connection&)>& adjust = {})
    {
        const QString user = QStringLiteral("run%1").arg(++s_users);
        EXPECT_TRUE(s_mail->addUser(user, "pw").ok());
        EXPECT_TRUE(s_mail->addMessages(user, "INBOX", messages).ok());
        ConfigSeed::Account account{user + "@demo.example", 0, s_mail->host(), s_mail->imapPort(), user, "pw", 1, 0};
        const int accountId = ConfigSeed::AddAccount(*m_config, account).valueOr(-1);
        ConfigSeed::Connection connection;
        connection.name = name;
        connection.accountId = accountId;
        connection.odbc = m_target;
        connection.table = "orders";
        connection.fields = {{"order_number", 1000, "Order number:", {}}};
        if (adjust)
            adjust(connection);
        const Result<int> id = ConfigSeed::AddConnection(*m_config, connection);
        EXPECT_TRUE(id.ok()) << id.error().toStdString();
        return user;
    }

    long long rows() const { return SqlProbe::scalar(m_target, "SELECT COUNT(*) FROM orders"); }

    static std::unique_ptr<DovecotServer> s_mail;
    static int s_users;
    TempHome m_home;
    RecordingUi m_ui;
    ConfigDatabase* m_config = nullptr;
    QString m_target;
};

std::unique_ptr<DovecotServer> RunControl::s_mail;
int RunControl::s_users = 0;

TEST_F(RunControl, StopDuringTheSecondOfThreeConnections)
{
    addConnection("c1", {orderMessage(1), orderMessage(2), orderMessage(3)});
    addConnection("c2", {orderMessage(4), orderMessage(5), orderMessage(6)});
    addConnection("c3", {orderMessage(7), orderMessage(8), orderMessage(9)});
    int imported = 0;
    m_ui.onLine = [&imported](const QString& line) {
        if (line.contains("#1422") && ++imported == 4)
            appSettings().m_bStopRequested = true;  // the stop button, pressed after c2's first message
    };
    StartRun(-1, appSettings());
    WaitForRunEnd(appSettings());

    EXPECT_EQ(rows(), 4) << m_ui.lines().join('\n').toStdString();
    const QStringList lines = m_ui.lines();
    EXPECT_EQ(m_ui.count("#1402 c2"), 1);
    EXPECT_EQ(m_ui.count("#1402 c3"), 0);
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[lines.size() - 2].endsWith(" #1404"));
    EXPECT_TRUE(lines.last().endsWith(" #1403"));
    EXPECT_FALSE(appSettings().m_bStopRequested);
    EXPECT_EQ(m_ui.m_states, (QStringList{"running", "idle"}));
    EXPECT_EQ(m_ui.m_balloons, (QStringList{"#1300|4 #1308"}));
}

TEST_F(RunControl, OnlyOneWorkerAtATime)
{
    addConnection("only", {orderMessage(11), orderMessage(12)});
    std::thread a([] { StartRun(-1, appSettings()); });
    std::thread b([] { StartRun(-1, appSettings()); });
    a.join();
    b.join();
    WaitForRunEnd(appSettings());
    EXPECT_EQ(rows(), 2);
    // Either both starts found the same run (one refused) or the second came after the first ended.
    EXPECT_EQ(m_ui.count("#1401") + m_ui.count(" #1403"), 2);
    EXPECT_EQ(m_ui.count("#1402 only"), 1 + (m_ui.count("#1401") == 0 ? 1 : 0));
}

TEST_F(RunControl, EmptyQueueRunsAndShowsNoBalloon)
{
    StartRun(-1, appSettings());
    WaitForRunEnd(appSettings());
    EXPECT_EQ(m_ui.count(" #1403"), 1);
    EXPECT_TRUE(m_ui.m_balloons.isEmpty());
    EXPECT_FALSE(appSettings().m_bRunning);
}

TEST_F(RunControl, PostgresStoppedMidRunLosesNothingAndImportsNothingTwice)
{
    PostgresServer postgres;
    ASSERT_TRUE(postgres.start()) << postgres.error().toStdString();
    const QString target = postgres.odbcConnectString();
    ASSERT_TRUE(SqlProbe::execute(target, "CREATE TABLE orders (order_number INTEGER)").ok());
    QList<QByteArray> messages;
    for (int i = 21; i <= 26; ++i)
        messages << orderMessage(i);
    const QString user = addConnection("pg", messages, [&target](ConfigSeed::Connection& c) {
        c.odbc = target;
        c.oldMessages = 1;
    });
    int imported = 0;
    m_ui.onLine = [&](const QString& line) {
        if (line.contains("#1422") && ++imported == 2)
            postgres.stop();
    };
    StartRun(-1, appSettings());
    WaitForRunEnd(appSettings());
    EXPECT_EQ(imported, 2);
    EXPECT_EQ(s_mail->messageCount(user, "INBOX").valueOr(-1), 4);  // only the inserted ones are gone

    ASSERT_TRUE(postgres.resume());
    EXPECT_EQ(SqlProbe::scalar(target, "SELECT COUNT(*) FROM orders"), 2);
    m_ui.onLine = {};
    StartRun(-1, appSettings());
    WaitForRunEnd(appSettings());
    EXPECT_EQ(SqlProbe::scalar(target, "SELECT COUNT(*) FROM orders"), 6) << m_ui.lines().join('\n').toStdString();
    EXPECT_EQ(SqlProbe::scalar(target, "SELECT COUNT(DISTINCT order_number) FROM orders"), 6);
    EXPECT_EQ(s_mail->messageCount(user, "INBOX").valueOr(-1), 0);
    for (const QString& line : m_ui.lines())
        EXPECT_FALSE(line.contains(postgres.password())) << line.toStdString();
}

}  // namespace
