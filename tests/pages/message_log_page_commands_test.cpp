// The message log's commands through the dispatcher, on real settings, configuration database, journal
// rows and .eml folder in a private home; the window is the shared stand-in with its injected clock.
#include "app/AppSettings.h"
#include "base/LanguageTexts.h"
#include "pages/PageCommandDispatcher.h"
#include "startup/LoadSettings.h"
#include "store/CTAVROLIN_EML.h"
#include "store/ConfigDatabase.h"
#include "support/LoadedSettingsTest.h"
#include "support/CoreApplication.h"
#include "support/FakePageContext.h"
#include "support/ParamName.h"
#include "support/TempHome.h"
#include "support/TestLanguageFile.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every date in these tests falls in 2026. The QDateTime is built without a zone, so it is local
// time.
QDateTime at(int month, int day, int hour, int minute, int second)
{
    return QDateTime(QDate(2026, month, day), QTime(hour, minute, second));
}

// The lines the activity log gets from its making on, without their times.
class NewLogLines
{
public:
    // Returns only the lines added after this object was made. Each line loses everything up to
    // and including its first space.
    QStringList lines() const
    {
        QStringList lines = appSettings().activityLog().listLines().mid(m_before);
        for (QString& line : lines)
            line = line.section(' ', 1);
        return lines;
    }

private:
    // Counted once, when the object is constructed, so lines() skips everything logged before
    // that.
    qsizetype m_before = appSettings().activityLog().listLines().size();
};

class MessageLogCommands : public LoadedSettingsTest
{
protected:
    // Stops early if the base setup failed fatally. The clock is set to 10 March 10:00. The filter
    // is set to 2 January for connection 5: the period tests expect connection 5 to be carried
    // over, and emlreload expects this filter unchanged.
    void SetUp() override
    {
        LoadedSettingsTest::SetUp();
        if (HasFatalFailure())
            return;
        m_window.now = at(3, 10, 10, 0, 0);
        m_window.logFilter = MessageLogFilter::day(QDate(2026, 1, 2), 5);
    }
    void TearDown() override
    {
        LoadedSettingsTest::TearDown();
    }

    // The command and an optional "?id" become the path and query of a link under the
    // application's own host.
    void click(const QString& command) { m_dispatcher.dispatch(QUrl("http://tavrolin.invalid/" + command)); }

    QString emlFolder() const { return appSettings().values().m_strEmlFolder; }

    // A journal row naming the file; the copy is written when content is given.
    int addRow(const QString& file, const QByteArray* content = nullptr) const
    {
        // The copy is written first, with its folders created. Returns -1 if the file cannot be
        // opened or is not written in full.
        if (content) {
            QDir().mkpath(QFileInfo(emlFolder() + file).absolutePath());
            QFile copy(emlFolder() + file);
            if (!copy.open(QIODevice::WriteOnly) || copy.write(*content) != content->size())
                return -1;
        }
        // The database lock is held from opening the set until Update. The set is opened with an
        // id filter of -1 and used only to add the new row.
        const auto guard = configDatabase().lock();
        CTAVROLIN_EML set(configDatabase());
        set.m_filter = RecordFilter::byId(-1);
        if (!set.Open() || !set.AddNew())
            return -1;
        // Connection 5 is the connection of the fixture's filter.
        set.m_CONID = 5;
        set.m_RECORDS = 1;
        set.m_FILE = file;
        // Gives the new row's id, or -1 if Update fails. Callers that need the row assert that it
        // is above 0.
        return set.Update() ? set.m_ID : -1;
    }

    FakePageContext m_window;
    // Declared after m_window, so it is constructed once the fake window exists. Commands reach
    // the window through this dispatcher.
    PageCommandDispatcher m_dispatcher{appSettings(), m_window};
};

struct PeriodCase
{
    const char* name;
    const char* command;
    QDateTime now;
    MessageLogFilter expected;
};

class MessageLogPeriods : public MessageLogCommands, public ::testing::WithParamInterface<PeriodCase>
{
};

// The clock is set, one command is clicked, and the resulting filter is compared field by field.
// The message log must be the only page shown.
TEST_P(MessageLogPeriods, SetThePeriodAndShowTheLog)
{
    m_window.now = GetParam().now;
    click(GetParam().command);
    const MessageLogFilter& expected = GetParam().expected;
    EXPECT_EQ(m_window.logFilter.connectionId, expected.connectionId);
    EXPECT_EQ(m_window.logFilter.start, expected.start);
    EXPECT_EQ(m_window.logFilter.end, expected.end);
    EXPECT_EQ(m_window.pages, QList<PageRef>{PageRef::messageLog()});
}

// Every period except emlreload ends at kTenEnd, the last second of the current day.
const QDateTime kTen = at(3, 10, 10, 0, 0);
const QDateTime kTenEnd = at(3, 10, 23, 59, 59);

// Worked values from 10 March 10:00. Last 7 days starts at 3 March 00:00. Last 31 days starts at 7
// February, because February 2026 has 28 days. Last hour from 10:20:30.400 starts at 9:20:30, with
// the milliseconds dropped. At 00:30 it starts at 23:30 the day before, yet still ends at the
// current day's end. emlreset sets connection -1, and emlreload keeps the fixture filter.
const PeriodCase kPeriods[] = {
    {"last 7 days at 10 on the 10th", "emllast7", kTen, {5, at(3, 3, 0, 0, 0), kTenEnd}},
    {"last 31 days", "emllast31", kTen, {5, at(2, 7, 0, 0, 0), kTenEnd}},
    {"this month", "emlthismonth", kTen, {5, at(3, 1, 0, 0, 0), kTenEnd}},
    {"this month on its first day", "emlthismonth", at(3, 1, 0, 0, 1), {5, at(3, 1, 0, 0, 0), at(3, 1, 23, 59, 59)}},
    {"last hour to the second", "emllasthour", at(3, 10, 10, 20, 30).addMSecs(400),
     {5, at(3, 10, 9, 20, 30), kTenEnd}},
    {"last hour just after midnight", "emllasthour", at(3, 10, 0, 30, 0), {5, at(3, 9, 23, 30, 0), kTenEnd}},
    {"today", "emltoday", kTen, {5, at(3, 10, 0, 0, 0), kTenEnd}},
    {"today of all connections", "emlreset", kTen, {-1, at(3, 10, 0, 0, 0), kTenEnd}},
    {"reload keeps the filter", "emlreload", kTen, MessageLogFilter::day(QDate(2026, 1, 2), 5)},
};

INSTANTIATE_TEST_SUITE_P(Periods, MessageLogPeriods, ::testing::ValuesIn(kPeriods), ParamNameOfField());

// Whether the dialog is confirmed or cancelled, each dialog command ends on the message log. Both
// dialogs therefore open twice.
TEST_F(MessageLogCommands, TheDialogsOpenAndTheLogIsShownAfterEitherButton)
{
    for (const bool accepted : {true, false}) {
        m_window.dialogAccepted = accepted;
        m_window.pages.clear();
        click("emlfilter");
        click("emlresetmsg");
        EXPECT_EQ(m_window.pages, QList<PageRef>({PageRef::messageLog(), PageRef::messageLog()}));
    }
    EXPECT_EQ(m_window.filterDialogs, 2);
    // The reset dialog starts with the filter's connection and period.
    EXPECT_EQ(m_window.resetDialogs, QList<MessageLogFilter>(2, MessageLogFilter::day(QDate(2026, 1, 2), 5)));
}

TEST_F(MessageLogCommands, ReportCommandsShowTheConnectionToday)
{
    // The id in the link becomes the connection, and the period is today.
    click("reportconnect?9");
    EXPECT_EQ(m_window.logFilter, MessageLogFilter::day(kTen.date(), 9));
    // The editor's command takes the editor's connection, and without one does nothing.
    m_window.currentConnection = -1;
    // With no editor connection (-1) the command shows nothing. That is why only two message-log
    // pages are recorded.
    click("reporteditcon");
    m_window.currentConnection = 4;
    click("reporteditcon");
    EXPECT_EQ(m_window.logFilter, MessageLogFilter::day(kTen.date(), 4));
    EXPECT_EQ(m_window.pages, QList<PageRef>({PageRef::messageLog(), PageRef::messageLog()}));
}

// Cancelling the reset dialog shows no page, and OK returns to the editor of connection 4. Both
// dialogs start with today for connection 4.
TEST_F(MessageLogCommands, TheEditorsResetTakesItsConnectionTodayAndShowsTheEditorAfterOk)
{
    m_window.currentConnection = 4;
    m_window.dialogAccepted = false;
    click("editconresetmsg");
    EXPECT_TRUE(m_window.pages.isEmpty());
    m_window.dialogAccepted = true;
    click("editconresetmsg");
    EXPECT_EQ(m_window.pages, QList<PageRef>{PageRef::connectionEditor(4)});
    EXPECT_EQ(m_window.resetDialogs, QList<MessageLogFilter>(2, MessageLogFilter::day(kTen.date(), 4)));
    // The filter of the message log stays.
    EXPECT_EQ(m_window.logFilter, MessageLogFilter::day(QDate(2026, 1, 2), 5));
}

// The copy is opened, revealed, and then its source is written next to it as .txt, byte for byte.
// A second emlsource reuses the existing .txt untouched and opens it again. None of these commands
// shows a page.
TEST_F(MessageLogCommands, ACopyIsOpenedShownAndItsSourceCopiedOnce)
{
    const QByteArray raw = "Subject: Order 17\r\n\r\nbody\r\n";
    const int row = addRow("HOST/2026-03-10/A.eml", &raw);
    ASSERT_GT(row, 0);
    // The canonical path is used because that form is what the window records for the revealed
    // file.
    const QString copy = QFileInfo(emlFolder() + "HOST/2026-03-10/A.eml").canonicalFilePath();
    const QString id = QString::number(row);
    click("emlopen?" + id);
    click("emllocate?" + id);
    EXPECT_EQ(m_window.revealed, QStringList{copy});
    click("emlsource?" + id);
    QFile text(copy + ".txt");
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    EXPECT_EQ(text.readAll(), raw);
    text.close();
    // A text copy that exists is kept as it is.
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("edited");
    text.close();
    click("emlsource?" + id);
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    EXPECT_EQ(text.readAll(), "edited");
    const QUrl textUrl = QUrl::fromLocalFile(copy + ".txt");
    EXPECT_EQ(m_window.opened, QList<QUrl>({QUrl::fromLocalFile(copy), textUrl, textUrl}));
    EXPECT_TRUE(m_window.pages.isEmpty());
}

// The row has an empty FILE. Each of the three commands then opens nothing, reveals nothing and
// writes no log line.
TEST_F(MessageLogCommands, ARowWithoutACopyOpensNothingAndSaysNothing)
{
    NewLogLines log;
    const QString id = QString::number(addRow(QString()));
    for (const char* command : {"emlopen?", "emlsource?", "emllocate?"})
        click(command + id);
    EXPECT_TRUE(m_window.opened.isEmpty());
    EXPECT_TRUE(m_window.revealed.isEmpty());
    EXPECT_TRUE(log.lines().isEmpty()) << qPrintable(log.lines().join('\n'));
}

struct OutsideCase
{
    const char* name;
    const char* file;
};

class MessageLogOutside : public MessageLogCommands, public ::testing::WithParamInterface<OutsideCase>
{
};

// A journal row whose FILE leads out of the .eml folder: every action refuses it with one line.
TEST_P(MessageLogOutside, IsRefusedByEveryAction)
{
    const QString dataFolder = appSettings().values().m_strDataFolder;
    ASSERT_TRUE(QDir().mkpath(emlFolder() + "HOST"));
    ASSERT_TRUE(QFile::link(ConfigDatabasePath(dataFolder), emlFolder() + "HOST/db.eml"));
    ASSERT_TRUE(QFile::link(dataFolder, emlFolder() + "HOST/data"));
    const QString id = QString::number(addRow(QString::fromUtf8(GetParam().file)));
    for (const char* command : {"emlopen?", "emlsource?", "emllocate?"}) {
        NewLogLines log;
        click(command + id);
        EXPECT_EQ(log.lines(), QStringList{testLanguageText(1355).replace("%d", id)}) << command;
    }
    EXPECT_TRUE(m_window.opened.isEmpty());
    EXPECT_TRUE(m_window.revealed.isEmpty());
    EXPECT_FALSE(QFile::exists(ConfigDatabasePath(dataFolder) + ".txt"));
    EXPECT_TRUE(QDir(dataFolder).entryList({"*.txt"}).isEmpty());
}

// The cases are a parent path, an absolute path, a file link and a path through a linked folder.
const OutsideCase kOutside[] = {
    {"parent folder", "../tavrolin.db"},
    {"absolute path", "/etc/hostname"},
    {"link to the configuration database", "HOST/db.eml"},
    {"through a linked folder", "HOST/data/tavrolin.db"},
};

INSTANTIATE_TEST_SUITE_P(Files, MessageLogOutside, ::testing::ValuesIn(kOutside), ParamNameOfField());

// The .txt name is a link to a file that does not exist. emlsource must not create that file
// through the link, must open nothing and must log one line that starts with text 1356.
TEST_F(MessageLogCommands, ASourceWhoseTextNameIsALinkIsRefused)
{
    const QByteArray raw = "Subject: x\r\n\r\n";
    const int row = addRow("HOST/B.eml", &raw);
    const QString target = m_home.path() + "/elsewhere.txt";
    ASSERT_TRUE(QFile::link(target, emlFolder() + "HOST/B.eml.txt"));
    NewLogLines log;
    click("emlsource?" + QString::number(row));
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_TRUE(m_window.opened.isEmpty());
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().first().startsWith(testLanguageText(1356).remove(" %s"))) << qPrintable(log.lines().first());
}

// Opening a FIFO for reading blocks until a writer appears. Each command must return by itself,
// log exactly one line and open nothing, and no .txt may be made.
TEST_F(MessageLogCommands, ACopyThatIsAFifoIsNeitherOpenedNorWaitedOn)
{
    ASSERT_TRUE(QDir().mkpath(emlFolder() + "HOST"));
    const QByteArray fifo = QFile::encodeName(emlFolder() + "HOST/F.eml");
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    const QString id = QString::number(addRow("HOST/F.eml"));
    for (const char* command : {"emlsource?", "emlopen?"}) {
        NewLogLines log;
        // On a thread, so that a click that waits for a writer is freed by one and fails instead of hanging.
        auto clicked = std::async(std::launch::async, [&] { click(command + id); });
        const bool returned = clicked.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        if (!returned)
            ::close(::open(fifo.constData(), O_WRONLY | O_NONBLOCK));
        // Always waited on, because the task captures command and id by reference.
        clicked.wait();
        EXPECT_TRUE(returned) << command;
        EXPECT_EQ(log.lines().size(), 1) << command << qPrintable(log.lines().join('\n'));
    }
    EXPECT_TRUE(m_window.opened.isEmpty());
    EXPECT_FALSE(QFile::exists(emlFolder() + "HOST/F.eml.txt"));
}

}  // namespace
