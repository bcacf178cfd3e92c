/*
 * Exercises the recordset classes over the fresh configuration database that ConfigDbFixture
 * opens: insert, read back, filter, sort, edit, delete and copy. Each recordset works on the
 * shared configDatabase() connection. A change goes through AddNew or Edit, then setting the m_
 * members, then Update. Reads follow Open or Requery, and MoveNext walks rows until IsEOF. Filters
 * and sorts are set in m_filter and m_sort before Open, and a later Requery applies them as they
 * stand then. Several tests make rows with newConnection, whose expected ids and counts rely on
 * each test starting with empty tables.
 */
#include "store/support/ConfigDbFixture.h"

#include "store/CTAVROLIN_ACCOUNTS.h"
#include "store/CTAVROLIN_CONNECTS.h"
#include "store/CTAVROLIN_EML.h"
#include "store/ConfigDatabase.h"
#include "store/ConfigSchema.h"
#include "store/StoredText.h"

#include <cstdlib>
#include <ctime>

namespace {

using RecordsetTest = ConfigDbFixture;

// The placeholder sequence of a new connection: insert, find by placeholder, rename.
int newConnection(const QString& name)
{
    CTAVROLIN_CONNECTS rs(configDatabase());
    if (!rs.Open().ok() || !rs.AddNew().ok())
        return -1;
    // The row goes in under kNewRowPlaceholder so that the filter below finds this row and reads
    // its ID; the real name is written only after the ID is known.
    rs.m_NAME = kNewRowPlaceholder;
    rs.m_ENABLED = 1;
    // The read-back test expects exactly these values: stored text of an empty string and INT[0]
    // of 1.
    rs.m_FILTER = StoreTextInBinary("");
    rs.m_INT[0] = 1;
    if (!rs.Update().ok())
        return -1;
    // Requery reloads with the placeholder filter; IsEOF here means the insert did not land.
    rs.m_filter = RecordFilter("NAME", FilterOp::Equal, kNewRowPlaceholder);
    if (!rs.Requery().ok() || rs.IsEOF())
        return -1;
    const int id = rs.m_ID;
    if (!rs.Edit().ok())
        return -1;
    rs.m_NAME = name;
    // Each failed step returns -1, which callers catch with ASSERT_GT(id, 0).
    return rs.Update().ok() ? id : -1;
}

TEST_F(RecordsetTest, PlaceholderInsertReadsBackTheNewId)
{
    const int a = newConnection("alpha");
    const int b = newConnection("beta");
    ASSERT_GT(a, 0);
    // Ids are handed out in sequence, so the second insert gets the first id plus one.
    EXPECT_EQ(b, a + 1);

    CTAVROLIN_CONNECTS rs(configDatabase());
    // Sorting by NAME descending puts 'beta' first.
    rs.m_sort = RecordSort("NAME", false);
    ASSERT_TRUE(rs.Open().ok());
    ASSERT_EQ(rs.GetRecordCount(), 2);
    EXPECT_EQ(rs.m_NAME, "beta");
    EXPECT_EQ(rs.m_ID, b);
    EXPECT_EQ(rs.m_ENABLED, 1);
    // ACCOUNTID was never set and reads back as -1, and DATE[3] reads back as an invalid date.
    EXPECT_EQ(rs.m_ACCOUNTID, -1);
    EXPECT_EQ(rs.m_INT[0], 1);
    EXPECT_EQ(LoadTextFromBinary(rs.m_FILTER), "");
    EXPECT_FALSE(rs.m_DATE[3].isValid());
    ASSERT_TRUE(rs.MoveNext().ok());
    EXPECT_EQ(rs.m_NAME, "alpha");
    ASSERT_TRUE(rs.MoveNext().ok());
    EXPECT_TRUE(rs.IsEOF());
    // MoveNext at EOF reports failure rather than wrapping around.
    EXPECT_FALSE(rs.MoveNext().ok());
}

TEST_F(RecordsetTest, ValuesRoundTripWithUmlautsEmojiAndBigStoredText)
{
    QString big;
    // Reserving up front avoids repeated reallocation while the text grows to 5 Mi UTF-16 units.
    big.reserve(5 * 1024 * 1024);
    while (big.size() < 5 * 1024 * 1024)  // 10 MiB as stored text
        big += QString::fromUtf8("Zeile mit Ümläuten \xF0\x9F\x93\xA7 und <tags> & mehr\r\n");
    const QString name = QString::fromUtf8("Bestellungen Müller \xF0\x9F\x98\x80 'quoted' \"double\"");
    const QDateTime when(QDate(2026, 12, 12), QTime(8, 30, 5), Qt::LocalTime);
    const int id = newConnection(name);
    ASSERT_GT(id, 0);
    {
        CTAVROLIN_CONNECTS rs(configDatabase());
        rs.m_filter = RecordFilter::byId(id);
        ASSERT_TRUE(rs.Open().ok());
        ASSERT_TRUE(rs.Edit().ok());
        rs.m_SAMPLEMESSAGE = StoreTextInBinary(big);
        rs.m_DATE[9] = when;
        rs.m_MEMO[9] = QByteArray("\0\1\2", 3);
        // 300 characters is more than the column holds; the read-back expects it cut to
        // kMaxTextColumnLength.
        rs.m_TEXT[9] = QString(300, QChar('x'));
        ASSERT_TRUE(rs.Update().ok());
    }
    CTAVROLIN_CONNECTS rs(configDatabase());
    rs.m_filter = RecordFilter::byId(id);
    ASSERT_TRUE(rs.Open().ok());
    ASSERT_FALSE(rs.IsEOF());
    EXPECT_EQ(rs.m_NAME, name);
    // Stored text is the trimmed string plus one blank, at two bytes per UTF-16 unit: trimming
    // drops the final CR LF, and the blank adds one unit back.
    EXPECT_EQ(rs.m_SAMPLEMESSAGE.size(), (big.trimmed().size() + 1) * 2);
    EXPECT_TRUE(LoadTextFromBinary(rs.m_SAMPLEMESSAGE) == big.trimmed());
    EXPECT_EQ(rs.m_DATE[9], when);
    EXPECT_EQ(rs.m_MEMO[9], QByteArray("\0\1\2", 3));
    EXPECT_EQ(rs.m_TEXT[9].size(), kMaxTextColumnLength);
}

TEST_F(RecordsetTest, FilterValuesAreBoundNeverSpliced)
{
    // This value holds quotes and SQL words; it must match only the row that stores exactly this
    // text.
    const QString tricky = "x' OR '1'='1";
    for (const QString& msgid : {QString("a@b"), tricky, QString("O'Brien@host")}) {
        CTAVROLIN_EML rs(configDatabase());
        ASSERT_TRUE(rs.Open().ok());
        ASSERT_TRUE(rs.AddNew().ok());
        rs.m_CONID = 7;
        rs.m_RECORDS = 1;
        rs.m_MSGID = msgid;
        ASSERT_TRUE(rs.Update().ok());
    }
    auto count = [](const QString& msgid) {
        CTAVROLIN_EML rs(configDatabase());
        // Each call adds a condition on CONID, RECORDS or MSGID. The message id goes in as a
        // value, so quotes inside it do not change the query.
        rs.m_filter.equal("CONID", 7).add("RECORDS", FilterOp::Greater, 0).equal("MSGID", msgid);
        EXPECT_TRUE(rs.Open().ok());
        return rs.GetRecordCount();
    };
    EXPECT_EQ(count(tricky), 1);
    EXPECT_EQ(count("O'Brien@host"), 1);
    EXPECT_EQ(count("' OR 1=1 --"), 0);

    CTAVROLIN_EML bad(configDatabase());
    // Column names, sort text and table names are not values. Each of these three malformed ones
    // must make Open fail, and the first must leave the recordset closed.
    bad.m_filter.equal("CONID] = 7 OR [ID", 1);
    EXPECT_FALSE(bad.Open().ok());
    EXPECT_FALSE(bad.IsOpen());
    CTAVROLIN_EML badSort(configDatabase());
    badSort.m_sort = RecordSort("RECEIVED; DROP TABLE TAVROLIN_EML");
    EXPECT_FALSE(badSort.Open().ok());
    CTAVROLIN_EML badTable(configDatabase());
    EXPECT_FALSE(badTable.Open("TAVROLIN_EML; DROP TABLE X").ok());
}

TEST_F(RecordsetTest, JournalDateRangeAndNewestFirst)
{
    const QDate day(2026, 3, 1);
    // Hours 9 and 23 go to connection 1 and hour 11 to connection 2, so the later CONID filter has
    // two rows to count.
    for (int hour : {9, 23, 11}) {
        CTAVROLIN_EML rs(configDatabase());
        ASSERT_TRUE(rs.Open().ok());
        ASSERT_TRUE(rs.AddNew().ok());
        // A fresh row already carries a valid RECEIVED before anything is set.
        EXPECT_TRUE(rs.m_RECEIVED.isValid());
        rs.m_CONID = hour == 11 ? 2 : 1;
        rs.m_RECEIVED = QDateTime(day, QTime(hour, 0, 0), Qt::LocalTime);
        ASSERT_TRUE(rs.Update().ok());
    }
    {
        CTAVROLIN_EML rs(configDatabase());
        ASSERT_TRUE(rs.Open().ok());
        ASSERT_TRUE(rs.AddNew().ok());
        // Midnight of the next day lies just past the range below and must not be listed.
        rs.m_RECEIVED = QDateTime(day.addDays(1), QTime(0, 0, 0), Qt::LocalTime);
        ASSERT_TRUE(rs.Update().ok());
    }
    CTAVROLIN_EML rs(configDatabase());
    rs.m_filter.between("RECEIVED", QDateTime(day, QTime(0, 0, 0)), QDateTime(day, QTime(23, 59, 59)));
    rs.m_sort = RecordSort("RECEIVED", false);
    ASSERT_TRUE(rs.Open().ok());
    QList<int> hours;
    while (!rs.IsEOF()) {
        hours << rs.m_RECEIVED.time().hour();
        ASSERT_TRUE(rs.MoveNext().ok());
    }
    EXPECT_EQ(hours, QList<int>({23, 11, 9}));

    // Requery applies the filter as now extended. The expected two rows are the hour-9 and hour-23
    // rows of connection 1.
    rs.m_filter.equal("CONID", 1);
    ASSERT_TRUE(rs.Requery().ok());
    EXPECT_EQ(rs.GetRecordCount(), 2);
}

// A new journal row is stamped with the local time of its making, in any zone (here three hours east of
// UTC, where a wall-clock time taken for an instant would be stored three hours off).
TEST_F(RecordsetTest, ANewJournalRowKeepsTheLocalTimeOfItsMaking)
{
    // TZ is saved, set to a POSIX zone three hours east of UTC and applied with tzset, so the C
    // library's local time shifts for the insert below.
    const QByteArray zone = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", "<+03>-3");
    tzset();
    {
        CTAVROLIN_EML rs(configDatabase());
        ASSERT_TRUE(rs.Open().ok());
        ASSERT_TRUE(rs.AddNew().ok());
        ASSERT_TRUE(rs.Update().ok());
    }
    CTAVROLIN_EML rs(configDatabase());
    ASSERT_TRUE(rs.Open().ok());
    ASSERT_FALSE(rs.IsEOF());
    // The distance to now is taken before TZ is restored, so both times are read in the same zone.
    const qint64 off = std::abs(rs.m_RECEIVED.secsTo(QDateTime::currentDateTime()));
    // The old TZ goes back, or is removed if it was unset, before the check runs, so later tests
    // see the original zone.
    if (hadZone)
        qputenv("TZ", zone);
    else
        qunsetenv("TZ");
    tzset();
    // Two minutes allows for a slow run while still catching a three-hour shift.
    EXPECT_LT(off, 120) << rs.m_RECEIVED.toString(Qt::ISODate).toStdString();
}

TEST_F(RecordsetTest, LightSetReadsOnlyTheListColumns)
{
    const int id = newConnection("light");
    CTAVROLIN_CONNECTS full(configDatabase());
    full.m_filter = RecordFilter::byId(id);
    ASSERT_TRUE(full.Open().ok());
    ASSERT_TRUE(full.Edit().ok());
    full.m_TABLE = "orders";
    full.m_ACCOUNTID = 4;
    ASSERT_TRUE(full.Update().ok());

    CTAVROLIN_CONNECTS light(configDatabase());
    // m_bLight limits Open to the list columns. ID, NAME, ENABLED and ACCOUNTID come back, while
    // TABLE, INT[0] and FILTER keep their empty defaults although values are stored.
    light.m_bLight = true;
    light.m_sort = RecordSort("NAME");
    ASSERT_TRUE(light.Open().ok());
    ASSERT_FALSE(light.IsEOF());
    EXPECT_EQ(light.m_ID, id);
    EXPECT_EQ(light.m_NAME, "light");
    EXPECT_EQ(light.m_ENABLED, 1);
    EXPECT_EQ(light.m_ACCOUNTID, 4);
    EXPECT_EQ(light.m_TABLE, "");
    EXPECT_EQ(light.m_INT[0], 0);
    EXPECT_TRUE(light.m_FILTER.isEmpty());
}

TEST_F(RecordsetTest, CopyConnectRecordCopiesAllButTheId)
{
    const int id = newConnection("source");
    CTAVROLIN_CONNECTS source(configDatabase());
    source.m_filter = RecordFilter::byId(id);
    ASSERT_TRUE(source.Open().ok());
    ASSERT_TRUE(source.Edit().ok());
    source.m_ODBC = StoreTextInBinary("cipher");
    source.m_FIELDS = StoreTextInBinary("<TAVROLIN_NOF>1</TAVROLIN_NOF>");
    source.m_OLDMSG = 2;
    source.m_OLDFOLDER = "Done";
    source.m_TEXT[0] = "INBOX/in";
    source.m_DATE[0] = QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5));
    source.m_MEMO[5] = "memo";
    ASSERT_TRUE(source.Update().ok());

    CTAVROLIN_CONNECTS target(configDatabase());
    ASSERT_TRUE(target.Open().ok());
    ASSERT_TRUE(target.AddNew().ok());
    // The copy is made into a row opened with AddNew. Update then gives it an ID of its own,
    // distinct from the source's.
    CopyConnectRecord(source, target);
    ASSERT_TRUE(target.Update().ok());
    EXPECT_NE(target.m_ID, id);

    CTAVROLIN_CONNECTS copy(configDatabase());
    copy.m_filter = RecordFilter::byId(target.m_ID);
    ASSERT_TRUE(copy.Open().ok());
    ASSERT_FALSE(copy.IsEOF());
    EXPECT_EQ(copy.m_NAME, "source");
    // The binary columns are compared byte for byte with the source.
    EXPECT_EQ(copy.m_ODBC, source.m_ODBC);
    EXPECT_EQ(copy.m_FIELDS, source.m_FIELDS);
    EXPECT_EQ(copy.m_OLDMSG, 2);
    EXPECT_EQ(copy.m_OLDFOLDER, "Done");
    EXPECT_EQ(copy.m_TEXT[0], "INBOX/in");
    EXPECT_EQ(copy.m_DATE[0], source.m_DATE[0]);
    EXPECT_EQ(copy.m_MEMO[5], "memo");
    EXPECT_EQ(copy.m_INT[0], 1);
    EXPECT_EQ(copy.m_ENABLED, 1);
}

TEST_F(RecordsetTest, EditWritesOnlyChangedColumnsAndDeleteMovesOn)
{
    const int id = newConnection("one");
    newConnection("two");
    CTAVROLIN_CONNECTS first(configDatabase());
    first.m_filter = RecordFilter::byId(id);
    ASSERT_TRUE(first.Open().ok());
    CTAVROLIN_CONNECTS second(configDatabase());
    second.m_filter = RecordFilter::byId(id);
    ASSERT_TRUE(second.Open().ok());
    // Two editors of different columns of one row do not undo each other.
    ASSERT_TRUE(first.Edit().ok());
    first.m_TABLE = "t1";
    ASSERT_TRUE(first.Update().ok());
    ASSERT_TRUE(second.Edit().ok());
    second.m_OLDFOLDER = "f2";
    ASSERT_TRUE(second.Update().ok());
    // Had each Update written every column, the second recordset's stale TABLE would have
    // overwritten 't1'.
    ASSERT_TRUE(first.Requery().ok());
    EXPECT_EQ(first.m_TABLE, "t1");
    EXPECT_EQ(first.m_OLDFOLDER, "f2");

    CTAVROLIN_CONNECTS all(configDatabase());
    all.m_sort = RecordSort("NAME");
    ASSERT_TRUE(all.Open().ok());
    EXPECT_EQ(all.m_NAME, "one");
    // After Delete the current row is gone, so Edit fails until MoveNext reaches the next row.
    ASSERT_TRUE(all.Delete().ok());
    EXPECT_FALSE(all.Edit().ok());
    ASSERT_TRUE(all.MoveNext().ok());
    EXPECT_EQ(all.m_NAME, "two");
    ASSERT_TRUE(all.Requery().ok());
    EXPECT_EQ(all.GetRecordCount(), 1);
    // An edit of a row deleted meanwhile reports failure.
    ASSERT_TRUE(first.Edit().ok());
    first.m_TABLE = "gone";
    EXPECT_FALSE(first.Update().ok());
}

TEST_F(RecordsetTest, AccountsFilterAndSort)
{
    for (const char* email : {"Zed@example.com", "amy@example.com", "other@example.com", "Bob@example.com"}) {
        CTAVROLIN_ACCOUNTS rs(configDatabase());
        ASSERT_TRUE(rs.Open().ok());
        ASSERT_TRUE(rs.AddNew().ok());
        rs.m_EMAIL = email;
        rs.m_TYPE = QString(email).startsWith("other") ? 1 : 0;
        rs.m_MAXMSG = 100;
        rs.m_Port = 993;
        rs.m_USER = StoreTextInBinary("user");
        ASSERT_TRUE(rs.Update().ok());
    }
    CTAVROLIN_ACCOUNTS rs(configDatabase());
    rs.m_filter.equal("TYPE", 0);
    rs.m_sort = RecordSort("EMAIL");
    ASSERT_TRUE(rs.Open().ok());
    QStringList emails;
    while (!rs.IsEOF()) {
        emails << rs.m_EMAIL;
        EXPECT_EQ(rs.m_Port, 993);
        EXPECT_EQ(LoadTextFromBinary(rs.m_USER), "user");
        ASSERT_TRUE(rs.MoveNext().ok());
    }
    // Without regard to letter case.
    EXPECT_EQ(emails, QStringList({"amy@example.com", "Bob@example.com", "Zed@example.com"}));
}

}  // namespace
