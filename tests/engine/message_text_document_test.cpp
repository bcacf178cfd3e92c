#include "app/AppSettings.h"
#include "engine/MessageTextDocument.h"
#include "mail/GMimeInit.h"
#include "mail/MailMessage.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QString>

#include <cstdlib>
#include <ctime>

namespace {

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QString dataPath(const QString& name)
{
    return QStringLiteral(TAVROLIN_TEST_DATA) + QStringLiteral("/textdoc/") + name;
}

// The date lines show wall-clock values of the local zone: pinned for a test, restored after it.
class ScopedTimeZone
{
public:
    explicit ScopedTimeZone(const char* zone)
    {
        if (const char* old = std::getenv("TZ"))
            m_old = QByteArray(old);
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ScopedTimeZone()
    {
        if (m_old.isNull())
            ::unsetenv("TZ");
        else
            ::setenv("TZ", m_old.constData(), 1);
        ::tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    QByteArray m_old;
};

class TextDocument : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { InitMailLibrary(); }

    void SetUp() override
    {
        appSettings().reset();
        appSettings().change([&](SettingsValues& v) { v.m_strEmlFolder = QStringLiteral("/home/user/.local/share/Dravik Tavrolin/eml/"); });
    }
    void TearDown() override { appSettings().reset(); }

    ScopedTimeZone m_zone{"Europe/Berlin"};
};

struct DocumentCase
{
    const char* fixture;  // <fixture>.eml in, <fixture>.txt expected
    const char* emlPath;
    bool usDates;
};

// Each fixture message against its expected document (UTF-8, checked in beside it).
TEST_F(TextDocument, FixtureMessagesGiveTheirExpectedDocuments)
{
    const DocumentCase cases[] = {
        {"text_only", "HOST1/2026-03-10/1A2B3C4D1DCB0A1.eml", false},
        {"html_only", "", false},
        {"html_tables", "HOST1/2026-01-05/5E6F1DC7E2F.eml", false},
        {"alternative_empty_html", "", false},
        {"alternative_zero_html", "", false},
        {"no_date", "", false},
        {"address_no_at", "", true},
        {"umlauts", "HOST1/2026-03-29/ABC.eml", false},
        {"text_with_html_block", "", true},
    };
    const bool update = std::getenv("TAVROLIN_UPDATE_EXPECTED") != nullptr;
    for (const DocumentCase& c : cases) {
        SCOPED_TRACE(c.fixture);
        appSettings().change([&](SettingsValues& v) { v.m_bUsDateFormat = c.usDates; });
        const QString name = QString::fromLatin1(c.fixture);
        const Result<MailMessage> message = MailMessage::fromBytes(readFile(dataPath(name + ".eml")));
        ASSERT_TRUE(message.ok()) << message.error().toStdString();
        const QString document = BuildMessageText(appSettings(), &message.value(), QString::fromLatin1(c.emlPath));
        if (update) {
            QFile out(dataPath(name + ".txt"));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(document.toUtf8());
            continue;
        }
        const QString expected = QString::fromUtf8(readFile(dataPath(name + ".txt")));
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(document.toStdString(), expected.toStdString());
        EXPECT_FALSE(document.contains(QLatin1Char('\r')));
        EXPECT_EQ(document, document.trimmed());
    }
}

TEST_F(TextDocument, MissingMessageGivesEmptyText)
{
    EXPECT_TRUE(BuildMessageText(appSettings(), nullptr, QStringLiteral("X/y.eml")).isEmpty());
}

TEST_F(TextDocument, MessageWithoutHeadersHasEveryLineWithEmptyValues)
{
    const Result<MailMessage> message = MailMessage::fromBytes("\r\nJust a body.\r\n");
    ASSERT_TRUE(message.ok());
    const QString document = BuildMessageText(appSettings(), &message.value(), QString());
    const QString expected = QStringLiteral(
        "Header-From-Line:\nHeader-From-Name:\nHeader-From-Address:\nHeader-From-Domain:\nHeader-To-Line:\n"
        "Header-CC-Line:\nHeader-Reply-To:\nHeader-Date:\nHeader-Date-Date:\nHeader-Date-Time:\n"
        "UTC-Header-Date:\nUTC-Header-Date-Date:\nUTC-Header-Date-Time:\nHeader-Subject:\n"
        "Header-Message-ID:\nHeader-X-Mailer:\nBody-Source-Format: TEXT\nEML-Folder-Path:\nEML-Save-Path:\n\n"
        "FULL-MESSAGE-START\n\nJust a body.\n\nFULL-MESSAGE-END");
    EXPECT_EQ(document.toStdString(), expected.toStdString());
}

TEST(TextDocumentPasses, RemoveTagOccurrences)
{
    struct Case
    {
        const char* text;
        const char* start;
        const char* expected;
    };
    const Case cases[] = {
        // Every occurrence of the first element text goes, then the next distinct one.
        {"<td a>x<td b>y<td a>z", "<td", "xyz"},
        // Prefix match: "<tr" also takes "<track ...>".
        {"a<track src=1>b<tr>c", "<tr", "abc"},
        // Case-sensitive.
        {"<TD>x<td>y", "<td", "<TD>xy"},
        // No end text after the start: nothing more is removed.
        {"<td>x<td", "<td", "x<td"},
        {"no tags", "<td", "no tags"},
        // A start that forms where a removed element was joined goes too.
        {"<t<td>d>x", "<td", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(RemoveTagOccurrences(QString::fromUtf8(c.text), QString::fromUtf8(c.start), QStringLiteral(">"))
                      .toStdString(),
                  c.expected);
    }
}

TEST(TextDocumentPasses, HtmlPreparationAndTidying)
{
    // Rows start on a new line, cells are separated by a blank, paragraphs end with a line break;
    // only the listed letter-case forms of the tags are taken.
    EXPECT_EQ(MessageTextDocument::prepareHtml(QStringLiteral("<TABLE><TR><TD><P>a</P></TD><Td>b</Td></TR>"
                                                              "<tR><tD>c</tD></tR></TABLE>"))
                  .toStdString(),
              "<br> a b<tR><tD>c</tD></tR>");
    EXPECT_EQ(MessageTextDocument::prepareHtml(QStringLiteral("<p>x\r\ny\tz</p>")).toStdString(), "x y z<br>");

    // The blank and line-feed passes run exactly twice.
    struct Case
    {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {" a\r\n\tb ", "a\nb"},
        {"a     \t   b", "a b"},
        {"a \n \n \n \n \n \n \n \nb", "a\n\nb"},
        {"x\r\ry", "x\r\ry"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(MessageTextDocument::tidy(QString::fromUtf8(c.in)).toStdString(), c.out);
    }
    const auto lineFeeds = [](int n) { return QStringLiteral("a") + QString(n, QLatin1Char('\n')) + QStringLiteral("b"); };
    EXPECT_EQ(MessageTextDocument::tidy(lineFeeds(128)).toStdString(), "a\n\nb");
    EXPECT_EQ(MessageTextDocument::tidy(lineFeeds(129)).toStdString(), "a\n\n\nb");
    const QString blanks = QStringLiteral("a") + QString(37843, QLatin1Char(' ')) + QStringLiteral("b");
    EXPECT_EQ(MessageTextDocument::tidy(blanks).toStdString(), "a  b");
}

TEST(TextDocumentPasses, HtmlDetection)
{
    EXPECT_TRUE(MessageTextDocument::looksLikeHtml(QStringLiteral("x <HTML lang=de> y </Html> z")));
    EXPECT_FALSE(MessageTextDocument::looksLikeHtml(QStringLiteral("</html> then <html>")));
    EXPECT_FALSE(MessageTextDocument::looksLikeHtml(QStringLiteral("<html> without end")));
}

TEST(TextDocumentPasses, WallClockFormattingKeepsTheGivenFields)
{
    const ScopedTimeZone zone("Europe/Berlin");
    const QDateTime utc(QDate(2026, 7, 1), QTime(22, 5, 9), Qt::UTC);
    EXPECT_EQ(MessageTextDocument::formatWallClock(utc, "%d.%m.%Y %H:%M:%S").toStdString(), "01.07.2026 22:05:09");
    EXPECT_EQ(MessageTextDocument::formatWallClock(utc.toLocalTime(), "%m/%d/%Y %H:%M:%S").toStdString(),
              "07/02/2026 00:05:09");
    // A year before 1900 is the calendar time 0, shown as local time.
    const QDateTime old(QDate(1850, 1, 1), QTime(12, 0, 0), Qt::UTC);
    EXPECT_EQ(MessageTextDocument::formatWallClock(old, "%d.%m.%Y %H:%M:%S").toStdString(), "01.01.1970 01:00:00");
    EXPECT_TRUE(MessageTextDocument::formatWallClock(QDateTime(), "%H").isEmpty());
}

} // namespace
