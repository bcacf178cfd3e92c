// The field editor's sample load against a private Dovecot over IMAP and POP3: the sample page with the
// message's sender, first recipient and subject, and the not-found page with the filter's rows for an
// empty mailbox and for a filter that takes nothing. The server keeps every message unseen.
#include "app/AppSettings.h"
#include "base/LanguageTexts.h"
#include "pages/FieldEditorSample.h"
#include "store/ConfigDatabase.h"
#include "support/DovecotServer.h"
#include "support/TempHome.h"
#include "support/TestLanguageFile.h"
#include "tools/ConfigSeed.h"
#include "in_process_run.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

const QByteArray kMessage = "From: Shop & Co <shop@webshop.example>\r\nTo: orders@demo.example, other@demo.example\r\n"
                            "Subject: Order <42>\r\nMessage-ID: <fe-1@webshop.example>\r\n"
                            "Date: Fri, 11 Dec 2026 09:00:00 +0000\r\n\r\nOrder number: 42\r\n";

struct LoadCase
{
    const char* name;
    int serverType;
    const char* user;  // "filled" holds the message, "empty" nothing
    const char* subjects;
    bool found;
};

class FieldEditorSample : public ::testing::TestWithParam<LoadCase>
{
protected:
    static void SetUpTestSuite()
    {
        s_mail = StartSuiteDovecot();
        if (!s_mail)
            return;
        EXPECT_TRUE(s_mail->addUser("filled", "pw").ok());
        EXPECT_TRUE(s_mail->addUser("empty", "pw").ok());
        EXPECT_TRUE(s_mail->addMessages("filled", "INBOX", {kMessage}).ok());
    }
    static void TearDownTestSuite() { s_mail.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(s_mail);
        ASSERT_TRUE(SetUpInProcessRun(m_home, m_target));
    }
    void TearDown() override { TearDownInProcessRun(); }

    int addConnection(const LoadCase& c) const
    {
        const quint16 port = c.serverType >= 3 ? s_mail->pop3Port() : s_mail->imapPort();
        ConfigSeed::Account account{"orders@demo.example", c.serverType, "127.0.0.1", port, c.user, "pw", 10, 0};
        ConfigSeed::Connection connection;
        connection.name = "sample";
        connection.accountId = ConfigSeed::AddAccount(configDatabase(), account).valueOr(-1);
        connection.odbc = m_target;
        connection.table = "orders";
        connection.subjects = QString::fromLatin1(c.subjects);
        connection.senders = "shop@webshop.example";
        return ConfigSeed::AddConnection(configDatabase(), connection).valueOr(-1);
    }

    static std::unique_ptr<DovecotServer> s_mail;
    TempHome m_home;
    QString m_target;
};

std::unique_ptr<DovecotServer> FieldEditorSample::s_mail;

TEST_P(FieldEditorSample, ShowsTheMessageOrTheFilter)
{
    const LoadCase& c = GetParam();
    const int connection = addConnection(c);
    ASSERT_GT(connection, 0);
    const SamplePages pages = LoadSamplePages(appSettings(), connection, {});
    EXPECT_TRUE(pages.errorText.isEmpty()) << pages.errorText.toStdString();
    if (c.found) {
        EXPECT_EQ(pages.shownPage, pages.samplePage);
        // The first recipient alone in the header table; the document holds the whole To line.
        for (const char* shown : {">Shop &amp; Co &lt;shop@webshop.example&gt;</td>", "<td>orders@demo.example</td>",
                                  "<td>Order &lt;42&gt;</td>", "Order&nbsp;number:&nbsp;42"})
            EXPECT_TRUE(pages.samplePage.contains(QLatin1String(shown))) << shown;
    } else {
        EXPECT_TRUE(pages.samplePage.isEmpty());
        EXPECT_TRUE(pages.shownPage.contains("reloadsample"));
        for (const char* row : {"<td>orders@demo.example</td>", "<td>shop@webshop.example</td>"})
            EXPECT_TRUE(pages.shownPage.contains(QLatin1String(row))) << row;
        const QString subjects = *c.subjects ? QString::fromLatin1(c.subjects) : QStringLiteral("*");
        EXPECT_TRUE(pages.shownPage.contains("<td>" + subjects + "</td>"));
    }
    // \Recent stays for whoever opens the folder first; neither seen nor deleted.
    const QStringList flags = s_mail->flags("filled", "INBOX", 1).valueOr({"?"});
    EXPECT_FALSE(flags.contains("\\Seen") || flags.contains("\\Deleted") || flags.contains("?")) << flags.join(' ').toStdString();
    EXPECT_EQ(s_mail->messageCount("filled", "INBOX").valueOr(-1), 1);
}

// Cancel raises the stop before the first header batch at the latest: the editor shows the not-found page.
TEST_F(FieldEditorSample, AStoppedLoadShowsTheNotFoundPage)
{
    const int connection = addConnection({"stopped", 0, "filled", "", true});
    StopFlag stop;
    int batches = 0;
    const SamplePages pages = LoadSamplePages(appSettings(), connection, {&stop, [&] {
                                                                               ++batches;
                                                                               stop.request();
                                                                           }});
    EXPECT_EQ(batches, 1);
    EXPECT_TRUE(pages.samplePage.isEmpty());
    EXPECT_TRUE(pages.shownPage.contains("reloadsample"));
    EXPECT_TRUE(pages.errorText.isEmpty());
}

const LoadCase kLoadCases[] = {
    {"ImapFound", 0, "filled", "", true},
    {"Pop3Found", 3, "filled", "", true},
    {"ImapEmptyMailbox", 0, "empty", "", false},
    {"Pop3EmptyMailbox", 3, "empty", "", false},
    {"ImapFilterTakesNothing", 0, "filled", "Invoice", false},
    {"Pop3FilterTakesNothing", 3, "filled", "Invoice", false},
};

INSTANTIATE_TEST_SUITE_P(Loads, FieldEditorSample, ::testing::ValuesIn(kLoadCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
