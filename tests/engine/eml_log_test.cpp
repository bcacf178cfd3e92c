// The message log's journal queries and the reset, on the configuration database in a temporary folder
// through the SQLite3 ODBC driver, with rows written by the journal's own record set as runs write them.
#include "app/AppSettings.h"
#include "engine/EmlLog.h"
#include "engine/Journal.h"
#include "store/CTAVROLIN_EML.h"
#include "store/ConfigDatabase.h"
#include "support/ParamName.h"
#include "support/SqlProbe.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Builds a local time on the given day of one fixed month, so the rows and periods of every test
// share that month and differ only in day and time of day.
QDateTime at(int day, int hour, int minute, int second, int msec = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute, second, msec));
}

// Defaults for one journal row. add() writes every field, and the reset test asks
// IsMessageImported for exactly this muid and msgid.
struct JournalRowValues
{
    int connectionId = 7;
    QDateTime received;
    int records = 1;
    QString muid = QStringLiteral("u");
    QString msgid = QStringLiteral("m@x");
    QString file;
    QString subject = QStringLiteral("s");
};

class EmlLogTest : public ::testing::Test
{
protected:
    // Each test gets a fresh settings object, a temporary home and a new configuration database. A
    // failed ASSERT here stops the test before its body touches the database.
    void SetUp() override
    {
        appSettings().reset();
        m_home = std::make_unique<TempHome>();
        const QString data = m_home->dataHome() + "/";
        appSettings().change([&](SettingsValues& v) {
            v.m_strDataFolder = data;
            v.m_strEmlFolder = data + "eml/";
        });
        const QString path = ConfigDatabasePath(data);
        ASSERT_TRUE(CreateConfigDatabaseFile(path));
        // Closed before the connect string changes, so that open() below connects to the file just
        // created here.
        configDatabase().close();
        m_connect = ConfigConnectString(QStringLiteral("SQLite3"), path);
        configDatabase().setConnectString(m_connect);
        ASSERT_TRUE(configDatabase().open()) << configDatabase().lastOpenError().toStdString();
        ASSERT_TRUE(configDatabase().createTables().ok());
    }

    // Closes the database before the temporary home is removed, so its file is not deleted while a
    // connection still holds it.
    void TearDown() override
    {
        configDatabase().close();
        appSettings().reset();
        m_home.reset();
    }

    // Writes one row through the record set while holding the database lock. Returns the id the
    // set gives the row, or -1 when Open, AddNew or Update fails.
    static int add(const JournalRowValues& values)
    {
        const auto guard = configDatabase().lock();
        CTAVROLIN_EML set(configDatabase());
        set.m_filter = RecordFilter::byId(-1);
        if (!set.Open() || !set.AddNew())
            return -1;
        set.m_CONID = values.connectionId;
        set.m_RECEIVED = values.received;
        set.m_RECORDS = values.records;
        set.m_MUID = values.muid;
        set.m_MSGID = values.msgid;
        set.m_FILE = values.file;
        set.m_SUBJECT = values.subject;
        return set.Update() ? set.m_ID : -1;
    }
    // A row of the given connection and time, with every other value at its default.
    static int add(int connectionId, const QDateTime& received)
    {
        JournalRowValues values;
        values.connectionId = connectionId;
        values.received = received;
        return add(values);
    }

    // Copies of the row with ids above it, one a second back from its time, in one statement.
    void copyBackwards(int rowId, int copies) const
    {
        // The recursive CTE yields i from 1 to copies, and each copy takes the row's RECEIVED
        // minus i seconds, so ids rise while times fall. FILE and SUBJECT are not copied and stay
        // null. The strftime format holds no %digit, so arg() fills only %1 and %2. Example: 999
        // copies of a row at 12:00:00 run from 11:59:59 down to 11:43:21.
        const QString sql = QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
            "INSERT INTO TAVROLIN_EML ([CONID],[RECORDS],[RECEIVED],[MUID],[MSGID]) "
            "SELECT [CONID],[RECORDS],strftime('%Y-%m-%d %H:%M:%S', [RECEIVED], '-' || i || ' seconds'),[MUID],[MSGID] "
            "FROM TAVROLIN_EML, n WHERE [ID] = %2").arg(copies).arg(rowId);
        ASSERT_TRUE(SqlProbe::execute(m_connect, sql).ok());
    }

    // Ids of the returned rows, in the order the query gave them.
    static std::vector<int> ids(const Result<std::vector<EmlLogRow>>& rows)
    {
        std::vector<int> list;
        for (const EmlLogRow& row : rows.value())
            list.push_back(row.id);
        return list;
    }

    std::unique_ptr<TempHome> m_home;
    QString m_connect;
};

struct PeriodCase
{
    const char* name;
    QDateTime start;
    QDateTime end;
    std::vector<int> listed;  // indexes into kTimes, newest first
};

// Rows of connection 7 at these times; the periods say which of them they list.
const QDateTime kTimes[] = {at(1, 7, 59, 59), at(1, 8, 0, 0), at(1, 23, 59, 59), at(1, 23, 59, 59, 500),
                            at(2, 0, 0, 0),   at(2, 7, 59, 59), at(2, 8, 0, 0)};

// Database fixture driven by one PeriodCase per instance.
class EmlLogPeriods : public EmlLogTest, public ::testing::WithParamInterface<PeriodCase>
{
};

// The same period is read for every connection (-1) and for connection 7, which owns all rows, so
// both lists must match. Connection 8 owns none and must get an empty list.
TEST_P(EmlLogPeriods, ListTheRowsOfBothEndSecondsNewestFirst)
{
    std::vector<int> rowIds;
    for (const QDateTime& time : kTimes)
        rowIds.push_back(add(7, time));
    const PeriodCase& period = GetParam();
    std::vector<int> expected;
    for (const int index : period.listed)
        expected.push_back(rowIds[size_t(index)]);
    const auto all = ReadEmlLog(-1, period.start, period.end);
    ASSERT_TRUE(all.ok()) << all.error().toStdString();
    EXPECT_EQ(ids(all), expected);
    EXPECT_EQ(ids(ReadEmlLog(7, period.start, period.end)), expected);
    EXPECT_TRUE(ReadEmlLog(8, period.start, period.end).value().empty());
}

// Example: the first case ends at 23:59:59 yet lists index 3 at 23:59:59.500, so the whole end
// second counts. Index 3 comes before index 2 because the list is newest first. Index 4, at
// midnight of day 2, is left out.
const PeriodCase kPeriods[] = {
    {"a day with its last second", at(1, 0, 0, 0), at(1, 23, 59, 59), {3, 2, 1, 0}},
    {"from exactly the start second", at(1, 8, 0, 0), at(1, 23, 59, 59), {3, 2, 1}},
    {"1 March 0800 to 2 March 075959", at(1, 8, 0, 0), at(2, 7, 59, 59), {5, 4, 3, 2, 1}},
    {"one second", at(2, 8, 0, 0), at(2, 8, 0, 0), {6}},
    {"end before start", at(2, 8, 0, 0), at(1, 8, 0, 0), {}},
    {"to the calendars last second", at(1, 0, 0, 0), QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59)),
     {6, 5, 4, 3, 2, 1, 0}},
};

INSTANTIATE_TEST_SUITE_P(Periods, EmlLogPeriods, ::testing::ValuesIn(kPeriods), ParamNameOfField());

// The row at 12:00:00 and its 999 copies make 1000 rows, and all are read. The row at 12:00:01
// makes 1001, and all are still read. After the row at 12:00:02 the read stops at kEmlLogRowLimit,
// and these expectations only fit when that limit is 1001.
TEST_F(EmlLogTest, AtMostOneRowMoreThanThePageShows)
{
    const int newest = add(7, at(1, 12, 0, 0));
    copyBackwards(newest, 999);
    const QDateTime start = at(1, 0, 0, 0);
    const QDateTime end = at(1, 23, 59, 59);
    EXPECT_EQ(ReadEmlLog(-1, start, end).value().size(), 1000u);
    const int newer = add(7, at(1, 12, 0, 1));
    EXPECT_EQ(ReadEmlLog(-1, start, end).value().size(), 1001u);
    add(7, at(1, 12, 0, 2));
    const auto rows = ReadEmlLog(7, start, end);
    ASSERT_EQ(rows.value().size(), size_t(kEmlLogRowLimit));
    // The newest ones: the oldest copy is the one left out.
    EXPECT_EQ(rows.value()[1].id, newer);
    // The 1001 rows are the three added rows plus 998 copies, from 11:59:59 down to 11:43:22.
    EXPECT_EQ(rows.value().back().received, at(1, 11, 43, 22));
}

// These rows are inserted by plain SQL, bypassing the record set, so most columns are null and
// RECEIVED can hold any text. Compared as text, '2026-03-01 1pm' lies between the day's bounds and
// 'never' lies above them, so two rows are listed.
TEST_F(EmlLogTest, RowsWithNullsOrATimeThatIsNoDateAreListed)
{
    ASSERT_TRUE(SqlProbe::execute(m_connect, "INSERT INTO TAVROLIN_EML ([CONID],[RECEIVED]) "
                                             "VALUES (7, '2026-03-01 10:00:00')").ok());
    ASSERT_TRUE(SqlProbe::execute(m_connect, "INSERT INTO TAVROLIN_EML ([CONID],[RECEIVED],[SUBJECT]) "
                                             "VALUES (7, '2026-03-01 1pm', 'odd time')").ok());
    ASSERT_TRUE(SqlProbe::execute(m_connect, "INSERT INTO TAVROLIN_EML ([CONID],[RECEIVED]) VALUES (7, 'never')").ok());
    const auto rows = ReadEmlLog(-1, at(1, 0, 0, 0), at(1, 23, 59, 59));
    ASSERT_TRUE(rows.ok()) << rows.error().toStdString();
    ASSERT_EQ(rows.value().size(), 2u);
    // Text sorts after digits: the row that is no date comes first, as stored.
    EXPECT_EQ(rows.value()[0].receivedText, "2026-03-01 1pm");
    // A time that does not parse leaves received invalid, while receivedText keeps the stored
    // text.
    EXPECT_FALSE(rows.value()[0].received.isValid());
    const EmlLogRow& nulls = rows.value()[1];
    EXPECT_EQ(nulls.received, at(1, 10, 0, 0));
    // Null text columns read as empty strings, and a null RECORDS reads as 0.
    EXPECT_TRUE(nulls.from.isEmpty() && nulls.to.isEmpty() && nulls.subject.isEmpty() && nulls.file.isEmpty());
    EXPECT_EQ(nulls.records, 0);
}

// The period 08:00:00 to 23:59:59 of connection 7 covers the rows at 9:00 and 23:59:59 but not the
// one at 07:59:59. Connection 8's row is never touched. Reset rows stay listed and are only
// marked.
TEST_F(EmlLogTest, ResetMarksTheConnectionsRowsOfThePeriodAndCountsThem)
{
    const int inside = add(7, at(1, 9, 0, 0));
    const int lastSecond = add(7, at(1, 23, 59, 59));
    add(7, at(1, 7, 59, 59));
    add(8, at(1, 9, 0, 0));
    ASSERT_EQ(IsMessageImported(7, appSettings(), "u", "m@x"), ImportCheck::Imported);

    const Result<int> reset = ResetEmlLog(7, at(1, 8, 0, 0), at(1, 23, 59, 59));
    ASSERT_TRUE(reset.ok()) << reset.error().toStdString();
    EXPECT_EQ(reset.value(), 2);
    const auto rows = ReadEmlLog(-1, at(1, 0, 0, 0), at(1, 23, 59, 59)).value();
    for (const EmlLogRow& row : rows)
        EXPECT_EQ(row.isReset(), row.id == inside || row.id == lastSecond) << row.id;
    EXPECT_EQ(rows.size(), 4u);
    // The earlier row still holds the message for the connection.
    EXPECT_EQ(IsMessageImported(7, appSettings(), "u", "m@x"), ImportCheck::Imported);
    // Over the whole day, all three rows of connection 7 are counted, including the two already
    // reset. With no unreset row of the connection left, the message reads as not imported.
    EXPECT_EQ(ResetEmlLog(7, at(1, 0, 0, 0), at(1, 23, 59, 59)).value(), 3);
    EXPECT_EQ(IsMessageImported(7, appSettings(), "u", "m@x"), ImportCheck::NotImported);
}

// For a reset, connection -1 matches no row, although it means every connection when reading. The
// second period holds no rows, and neither call marks the row.
TEST_F(EmlLogTest, ResetOfNoConnectionOrAnEmptyPeriodIsZero)
{
    add(7, at(1, 9, 0, 0));
    EXPECT_EQ(ResetEmlLog(-1, at(1, 0, 0, 0), at(1, 23, 59, 59)).value(), 0);
    EXPECT_EQ(ResetEmlLog(7, at(2, 0, 0, 0), at(2, 23, 59, 59)).value(), 0);
    EXPECT_FALSE(ReadEmlLog(-1, at(1, 0, 0, 0), at(1, 23, 59, 59)).value().front().isReset());
}

TEST_F(EmlLogTest, WithoutTheDatabaseTheFailureIsGiven)
{
    configDatabase().close();
    // Points at a file in a folder that does not exist, with NoCreat=1 so the SQLite3 ODBC driver
    // does not create it. Both calls then return a failed Result rather than an empty one.
    configDatabase().setConnectString(ConfigConnectString("SQLite3", m_home->path() + "/gone/x.db") + ";NoCreat=1");
    EXPECT_FALSE(ReadEmlLog(-1, at(1, 0, 0, 0), at(1, 23, 59, 59)).ok());
    EXPECT_FALSE(ResetEmlLog(7, at(1, 0, 0, 0), at(1, 23, 59, 59)).ok());
}

// The page's two queries each find their rows and their order in an index of their own.
TEST_F(EmlLogTest, BothQueriesUseTheirIndex)
{
    struct Query
    {
        int connectionId;
        const char* index;
    };
    for (const Query& query : {Query{-1, "IX_TAVROLIN_EML_RECEIVED"}, Query{7, "IX_TAVROLIN_EML_CONID_RECEIVED"}}) {
        // EmlLogQuery returns SQL with ? placeholders: first the connection id when one is given,
        // then the period's start and end. They are filled in that order with literals, so EXPLAIN
        // QUERY PLAN can run without bound values.
        QString sql = EmlLogQuery(query.connectionId);
        if (query.connectionId >= 0)
            sql.replace(sql.indexOf('?'), 1, "7");
        sql.replace(sql.indexOf('?'), 1, "'2026-03-01 00:00:00'");
        sql.replace(sql.indexOf('?'), 1, "'2026-03-02 00:00:00'");
        const auto plan = SqlProbe::rows(m_connect, "EXPLAIN QUERY PLAN " + sql);
        ASSERT_TRUE(plan.ok()) << plan.error().toStdString();
        QStringList details;
        for (const QStringList& row : plan.value())
            details << row.join(' ');
        const QString text = details.join('\n');
        EXPECT_TRUE(text.contains(query.index)) << text.toStdString();
        // SQLite shows a TEMP B-TREE step when it has to sort the rows itself. Its absence means
        // the index also supplies the order.
        EXPECT_FALSE(text.contains("TEMP B-TREE")) << text.toStdString();
    }
}

}  // namespace
