#include "insert_fixture.h"

#include "engine/TransactionMarks.h"
#include "support/PostgresServer.h"

#include <QRegularExpression>

using namespace insertfixture;

namespace {

const char* const kOrdersTable =
    "CREATE TABLE orders (id serial PRIMARY KEY, n_int integer, n_num numeric(12,2), n_dbl double precision, "
    "s_short varchar(20), s_text text NOT NULL, d_date date, t_time time, ts timestamp, b_flag boolean, "
    "mime bytea, mime_text text, body text, created varchar(40), att_name varchar(255), att_size integer, "
    "att_type varchar(100), att_data bytea, att2_data bytea, unused text)";

class PostgresInsert : public ServerInsert<PostgresServer>
{
protected:
    // Booleans as SQL_BIT, so that they get the boolean conversion.
    QString connect() const override { return s_server->odbcConnectString(QStringLiteral("BoolsAsChar=0;")); }
    const char* ordersTable() const override { return kOrdersTable; }
};

TEST_F(PostgresInsert, EightBitLatin1TextAndANulLoseNoCharacter)
{
    ASSERT_TRUE(import(connect(), QStringLiteral("orders"), fieldsFor(connect(), QStringLiteral("orders")), latin1Message()))
        << takeLogLines().join('\n').toStdString();
    expectLatin1Texts(m_db);
}

TEST_F(PostgresInsert, Utf8TextWithANulKeepsItsCharacters)
{
    expectUtf8NulTexts(m_db, connect());
}

TEST_F(PostgresInsert, RowsWrittenTogetherEachKeepTheirOwnValues)
{
    expectRowsWrittenTogether(m_db, connect());
}

TEST_F(PostgresInsert, OneMessageGivesOneRowWithTheConvertedValuesAndExactBytes)
{
    const QString id = expectOneConvertedRow(
        m_db, connect(),
        QStringLiteral("SELECT CAST(n_int AS text), CAST(n_num AS text), CAST(n_dbl AS text), s_short, s_text, "
                       "CAST(d_date AS text), CAST(t_time AS text), CAST(ts AS text), CAST(b_flag AS text), mime, "
                       "mime_text, body, created, att_name, CAST(att_size AS text), att_type, att_data, att2_data, "
                       "unused, id FROM orders"),
        QStringLiteral("true"));
    EXPECT_EQ(id, QStringLiteral("1"));
}

TEST_F(PostgresInsert, RejectedValuesAreLoggedWithTheStatementAndTheNextMessageIsStillImported)
{
    const QString fields = fieldsFor(connect(), QStringLiteral("orders"));
    MessageValues tooLong;
    tooLong.name = QStringLiteral("A name of more than twenty characters");
    MessageValues badDate;
    badDate.date = QStringLiteral("31.02.2020");
    for (const MessageValues& bad : {tooLong, badDate}) {
        EXPECT_FALSE(import(connect(), QStringLiteral("orders"), fields, message(bad)));
        const QStringList lines = takeLogLines();
        ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d #1420 \\S.* SQL: INSERT INTO \"orders\" "
                                                      "\\(\"n_int\",.*\\) VALUES \\(\\?,.*\\?\\);$"))
                        .match(lines[0])
                        .hasMatch())
            << lines[0].toStdString();
        EXPECT_FALSE(lines[0].contains(QLatin1Char('\n')));
        EXPECT_EQ(rowCount(m_db, QStringLiteral("orders")), 0);
    }
    EXPECT_TRUE(import(connect(), QStringLiteral("orders"), fields, message()));
    EXPECT_EQ(rowCount(m_db, QStringLiteral("orders")), 1);
}

TEST_F(PostgresInsert, ColumnsQuotedNamesAndMaskedPasswords)
{
    const TableColumnsRead read = ReadTargetColumns(connect(), QStringLiteral("orders"));
    ASSERT_TRUE(read.opened && read.selected);
    ASSERT_EQ(read.columns.size(), 20u);
    std::map<QString, FieldColumn> byName;
    for (const FieldColumn& c : read.columns)
        byName[c.name] = c;
    EXPECT_EQ(byName["id"].autoIncrement, 1);
    EXPECT_EQ(byName["id"].nullable, 0);
    EXPECT_EQ(byName["s_text"].nullable, 0);
    EXPECT_EQ(byName["s_short"].nullable, 1);
    EXPECT_EQ(byName["n_int"].autoIncrement, 0);
    EXPECT_EQ(byName["s_short"].precision, 20u);
    EXPECT_EQ(byName["n_num"].precision, 12u);
    EXPECT_EQ(byName["n_num"].scale, 2);
    const std::map<QString, std::vector<int>> types{
        {"n_int", {4}}, {"n_num", {2, 3}}, {"n_dbl", {6, 8}}, {"s_short", {12, -9}}, {"d_date", {9, 91}},
        {"t_time", {10, 92}}, {"ts", {11, 93}}, {"b_flag", {-7}}, {"mime", {-2, -3, -4}}};
    for (const auto& [name, accepted] : types)
        EXPECT_NE(std::find(accepted.begin(), accepted.end(), byName[name].sqlType), accepted.end())
            << name.toStdString() << " " << byName[name].sqlType;

    // A table whose name holds the quote character.
    ASSERT_TRUE(m_db.execute(QStringLiteral("DROP TABLE IF EXISTS \"we\"\"ird tab\"")).ok());
    ASSERT_TRUE(m_db.execute(QStringLiteral("CREATE TABLE \"we\"\"ird tab\" (id serial, \"s_short \" varchar(20), "
                                            "\"na\"\"me\" text)"))
                    .ok());
    const QString table = QStringLiteral("we\"ird tab");
    std::map<QString, FieldRule> rules = standardRules();
    rules[QStringLiteral("s_short ")] = rules[QStringLiteral("s_short")];
    rules[QStringLiteral("na\"me")] = rules[QStringLiteral("s_text")];
    EXPECT_TRUE(import(connect(), table, fieldsFor(connect(), table, rules), message()))
        << takeLogLines().join('\n').toStdString();
    const std::vector<SqlValue> row =
        queryRow(m_db, QStringLiteral("SELECT \"s_short \", \"na\"\"me\", id FROM \"we\"\"ird tab\""),
                 {SqlValue::Kind::Text, SqlValue::Kind::Text, SqlValue::Kind::Text});
    ASSERT_EQ(row.size(), 3u);
    EXPECT_EQ(row[0].toString(), MessageValues().name);
    EXPECT_EQ(row[1].toString(), MessageValues().note);
    EXPECT_EQ(row[2].toString(), QStringLiteral("1"));

    // A target that refuses the login: the line names the connection string with the password masked.
    const QString wrong = s_server->odbcConnectString().replace(QStringLiteral("Database=tavrolin"),
                                                                QStringLiteral("Database=nowhere"));
    EXPECT_FALSE(import(wrong, QStringLiteral("orders"), fieldsFor(connect(), QStringLiteral("orders")), message()));
    const QStringList lines = takeLogLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(QStringLiteral(" #1437 Driver={PostgreSQL Unicode};"))) << lines[0].toStdString();
    EXPECT_FALSE(lines[0].contains(s_server->password())) << lines[0].toStdString();
    EXPECT_EQ(ReadTableColumns(appSettings(), QString(), QString(), QString()), QString());
}

}  // namespace

namespace {

// Small orders (no attachment) whose quantities are first, first + 1, ...
MailMessage order(int quantity, const QString& name = QStringLiteral("Anna"))
{
    MessageValues v;
    v.quantity = QString::number(quantity);
    v.name = name;
    v.attachment = false;
    return message(v);
}

TargetImporter ordersImporter(const QString& connect)
{
    return TargetImporter(targetOf(connect, QStringLiteral("orders"), fieldsFor(connect, QStringLiteral("orders"))),
                          OdbcConnectOptions{false, 5, 5, 5});
}

// A group of the orders 1 to 3 committed with a record that runs beforeCommit between the mark and the
// commit.
CommitGroup::Outcome commitThreeOrders(const QString& connect, MarkTaker& record)
{
    TargetImporter importer = ordersImporter(connect);
    CommitGroup group;
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(addRow(importer, group, order(i)));
    return importer.commitNow(group, &record);
}

// What a fresh importer learns of the mark for the row of mail, as the next run asks for it.
MarkedCommit outcomeOf(const QString& connect, const QString& mark, const MailMessage& mail)
{
    TargetImporter importer = ordersImporter(connect);
    EXPECT_TRUE(importer.makeReady().ok());
    const Result<RowParameters> row = ImportMessage(importer, mail, appSettings(), QString());
    EXPECT_TRUE(row.ok()) << row.error().toStdString();
    return importer.commitOutcome(mark, row.valueOr({}));
}

class PostgresMarks : public PostgresInsert
{
protected:
    void SetUp() override
    {
        PostgresInsert::SetUp();
        // The server runs without waiting for its disk at commits: the new table must outlive a crash.
        ASSERT_TRUE(server().psql(QStringLiteral("CHECKPOINT"))) << server().error().toStdString();
    }
    // Stops the suite's server and starts it again; the test's own connection is opened anew.
    void restart(PostgresServer::Shutdown how)
    {
        server().stop(how);
        resume();
    }
    void resume()
    {
        ASSERT_TRUE(server().resume()) << server().error().toStdString();
        m_db.close();
        ASSERT_TRUE(m_db.open(connect()).ok());
    }
    QString scalar(const QString& sql)
    {
        OdbcStatement statement(m_db);
        EXPECT_TRUE(statement.execute(sql).ok()) << sql.toStdString();
        return statement.fetch().valueOr(false) ? statement.text(1).valueOr(QString()) : QString();
    }
};

struct StopCase
{
    const char* name;
    PostgresServer::Shutdown how;
};

class PostgresStoppedBeforeCommit : public PostgresMarks, public ::testing::WithParamInterface<StopCase>
{
};

// The server stops after the group's mark, before its COMMIT. Whatever the driver reports for the COMMIT,
// the group is not counted (its record is dropped) and not written again in this run; its mark, asked
// about once the server is back, does not say committed, so the next run imports the rows again.
TEST_P(PostgresStoppedBeforeCommit, TheGroupIsNeitherCountedNorWrittenAgain)
{
    MarkTaker record([this] { server().stop(GetParam().how); });
    const CommitGroup::Outcome outcome = commitThreeOrders(connect(), record);
    EXPECT_TRUE(outcome.committed.empty());
    EXPECT_EQ(outcome.rest.kind(), ErrorKind::Failed) << outcome.rest.error().toStdString();
    EXPECT_TRUE(outcome.rest.error().contains(QStringLiteral("did not confirm"))) << outcome.rest.error().toStdString();
    EXPECT_EQ(record.confirmed, 0);
    EXPECT_EQ(record.dropped, 1);
    EXPECT_TRUE(record.mark.startsWith(QStringLiteral("postgresql "))) << record.mark.toStdString();

    resume();
    EXPECT_EQ(rowCount(m_db, QStringLiteral("orders")), 0);
    for (int i = 1; i <= 3; ++i)
        EXPECT_NE(outcomeOf(connect(), record.mark, order(i)), MarkedCommit::Committed) << i;
}

INSTANTIATE_TEST_SUITE_P(Shutdowns, PostgresStoppedBeforeCommit,
                         ::testing::Values(StopCase{"Fast", PostgresServer::Shutdown::Fast},
                                           StopCase{"Immediate", PostgresServer::Shutdown::Immediate}),
                         [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// The server stops while a statement of the transaction is still open. Freeing it, the driver finds the
// connection dead and drops the transaction; the COMMIT after it may be reported as done. The mark's
// confirmation on the same connection is what tells: it fails, and the row is not in the table.
TEST_P(PostgresStoppedBeforeCommit, TheMarkIsNotConfirmedWhateverTheDriverReportsForTheCommit)
{
    OdbcConnection db;
    ASSERT_TRUE(db.open(connect()).ok());
    TransactionMarks marks;
    marks.learn(db);
    ASSERT_TRUE(marks.available());
    ASSERT_TRUE(db.setAutoCommit(false).ok());
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO orders (n_int, s_text) VALUES (1, 'lost')")).ok());
    const Result<QString> mark = marks.current(db, 1);
    ASSERT_TRUE(mark.ok()) << mark.error().toStdString();
    {
        OdbcStatement open(db);
        ASSERT_TRUE(open.execute(QStringLiteral("SELECT 1")).ok());
        ASSERT_TRUE(open.fetch().valueOr(false));
        server().stop(GetParam().how);
    }
    const Status committed = db.commit();
    RecordProperty("commitReportedDone", committed.ok() ? "yes" : "no");
    EXPECT_FALSE(committed.ok() && marks.confirm(db, mark.value()).ok());
    db.close();

    resume();
    EXPECT_EQ(rowCount(m_db, QStringLiteral("orders")), 0);
}

// A confirmed commit is answered by its transaction's status while the server runs, and by its own rows
// once the server started again: all of them there, the message's among them.
TEST_F(PostgresMarks, ACommitIsAnsweredByItsRowsAfterARestart)
{
    MarkTaker record;
    ASSERT_TRUE(commitThreeOrders(connect(), record).allCommitted(3));
    EXPECT_EQ(record.confirmed, 1);
    EXPECT_EQ(outcomeOf(connect(), record.mark, order(2)), MarkedCommit::Committed);

    restart(PostgresServer::Shutdown::Fast);
    EXPECT_EQ(outcomeOf(connect(), record.mark, order(2)), MarkedCommit::Committed) << "by its rows";
    EXPECT_EQ(outcomeOf(connect(), record.mark, order(4)), MarkedCommit::Unknown) << "a message not in the group";
    ASSERT_TRUE(m_db.execute(QStringLiteral("DELETE FROM orders WHERE n_int = 3")).ok());
    EXPECT_EQ(outcomeOf(connect(), record.mark, order(2)), MarkedCommit::Unknown) << "a group no longer whole";
}

// A crash loses a transaction whose commit never reached the disk, and the server hands its id out again.
// Another transaction that took the id and committed as many rows, with other values, is not taken for
// the group.
TEST_F(PostgresMarks, AnIdHandedOutAgainAfterACrashNeverCounts)
{
    // Nothing flushes the group's log records before the crash, so its id is handed out again, and no
    // background analysis takes ids meanwhile.
    for (const char* setting : {"wal_writer_delay = '10s'", "autovacuum = off"})
        ASSERT_TRUE(server().psql(QStringLiteral("ALTER SYSTEM SET ") + QLatin1String(setting)));
    ASSERT_TRUE(server().psql(QStringLiteral("SELECT pg_reload_conf()")));
    MarkTaker record([this] { server().stop(PostgresServer::Shutdown::Immediate); });
    ASSERT_TRUE(commitThreeOrders(connect(), record).committed.empty());
    resume();
    ASSERT_TRUE(server().psql(QStringLiteral("ALTER SYSTEM RESET ALL")));
    ASSERT_TRUE(server().psql(QStringLiteral("SELECT pg_reload_conf()")));
    const QString id = record.mark.section(QLatin1Char(' '), 2, 2);
    ASSERT_TRUE(m_db.setAutoCommit(false).ok());
    bool reused = false;
    for (int attempt = 0; attempt < 1000 && !reused; ++attempt) {
        const qlonglong next = scalar(QStringLiteral("SELECT txid_current()")).toLongLong();
        ASSERT_LE(next, id.toLongLong()) << "the id was not handed out again";
        reused = next == id.toLongLong();
        if (reused) {
            ASSERT_TRUE(m_db.execute(QStringLiteral("INSERT INTO orders (n_int, s_text) VALUES (1, 'x'), (2, 'y'), (3, 'z')")).ok());
            ASSERT_TRUE(m_db.commit().ok());
        } else {
            ASSERT_TRUE(m_db.rollback().ok());  // the id is used up
        }
    }
    ASSERT_TRUE(reused);
    ASSERT_TRUE(m_db.setAutoCommit(true).ok());
    EXPECT_EQ(scalar(QStringLiteral("SELECT txid_status(") + id + QLatin1Char(')')), QStringLiteral("committed"));
    for (int i = 1; i <= 3; ++i)
        EXPECT_NE(outcomeOf(connect(), record.mark, order(i)), MarkedCommit::Committed) << i;
}

}  // namespace
