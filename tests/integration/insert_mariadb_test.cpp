#include "insert_fixture.h"

#include "support/MariadbServer.h"

#include <QRegularExpression>

using namespace insertfixture;

namespace {

// The column types a MariaDB user picks: utf8mb4 text, LONGBLOB and LONGTEXT for the source and the
// attachments, DATETIME for dates.
const char* const kOrdersTable =
    "CREATE TABLE orders (id INT AUTO_INCREMENT PRIMARY KEY, n_int INT, n_num DECIMAL(12,2), n_dbl DOUBLE, "
    "s_short VARCHAR(20), s_text TEXT NOT NULL, d_date DATE, t_time TIME, ts DATETIME, b_flag BIT(1), "
    "mime LONGBLOB, mime_text LONGTEXT, body LONGTEXT, created VARCHAR(40), att_name VARCHAR(255), att_size INT, "
    "att_type VARCHAR(100), att_data LONGBLOB, att2_data LONGBLOB, unused TEXT) CHARACTER SET utf8mb4";

// The server in its default strict mode.
class MariadbInsert : public ServerInsert<MariadbServer>
{
protected:
    QString connect() const override { return s_server->odbcConnectString(); }
    const char* ordersTable() const override { return kOrdersTable; }

    // The test's own connection, after a restart of the server.
    void reopen()
    {
        m_db.close();
        ASSERT_TRUE(m_db.open(connect()).ok());
    }
    // Ends every session of the user but the test's own, as the end of a killed process would.
    void killOtherSessions()
    {
        OdbcStatement others(m_db);
        ASSERT_TRUE(others
                        .execute(QStringLiteral("SELECT id FROM information_schema.processlist WHERE user = 'tavrolin' "
                                                "AND id <> CONNECTION_ID()"))
                        .ok());
        QStringList ids;
        while (others.fetch().valueOr(false))
            ids << others.text(1).valueOr(QString());
        // A session that was ending when listed may be gone already.
        for (const QString& id : ids) {
            if (!server().sql(QStringLiteral("KILL CONNECTION ") + id)) {
                EXPECT_TRUE(server().error().contains(QStringLiteral("Unknown thread id"))) << server().error().toStdString();
            }
        }
    }
    // The xids of the prepared transactions the server holds, one a line (the driver returns no rows for
    // XA RECOVER).
    static QString preparedXids()
    {
        QString output;
        EXPECT_TRUE(server().sql(QStringLiteral("XA RECOVER"), &output)) << server().error().toStdString();
        return output.trimmed();
    }
};

TEST_F(MariadbInsert, OneMessageGivesOneRowWithTheConvertedValuesAndExactBytes)
{
    const QString id = expectOneConvertedRow(
        m_db, connect(),
        QStringLiteral("SELECT CAST(n_int AS CHAR), CAST(n_num AS CHAR), CAST(n_dbl AS CHAR), s_short, s_text, "
                       "CAST(d_date AS CHAR), CAST(t_time AS CHAR), CAST(ts AS CHAR), CAST(b_flag + 0 AS CHAR), mime, "
                       "mime_text, body, created, att_name, CAST(att_size AS CHAR), att_type, att_data, att2_data, "
                       "unused, CAST(id AS CHAR) FROM orders"),
        QStringLiteral("1"));
    EXPECT_EQ(id, QStringLiteral("1"));
}

TEST_F(MariadbInsert, EightBitLatin1TextAndANulLoseNoCharacter)
{
    ASSERT_TRUE(import(connect(), QStringLiteral("orders"), fieldsFor(connect(), QStringLiteral("orders")), latin1Message()))
        << takeLogLines().join('\n').toStdString();
    expectLatin1Texts(m_db);
}

TEST_F(MariadbInsert, Utf8TextWithANulKeepsItsCharacters)
{
    expectUtf8NulTexts(m_db, connect());
}

TEST_F(MariadbInsert, RowsWrittenTogetherEachKeepTheirOwnValues)
{
    expectRowsWrittenTogether(m_db, connect());
}

// Names with blanks, backticks (the driver's quote character), umlauts and the euro sign.
TEST_F(MariadbInsert, NamesWithBlanksBackticksAndUmlautsAreQuoted)
{
    ASSERT_TRUE(m_db.execute(QString::fromUtf8("CREATE TABLE `Bestellungen ``€`` Köln` (id INT AUTO_INCREMENT PRIMARY "
                                               "KEY, `Näme mit ``Tick``` VARCHAR(40), `Notiz €` TEXT) "
                                               "CHARACTER SET utf8mb4"))
                    .ok());
    const QString table = QString::fromUtf8("Bestellungen `€` Köln");
    std::map<QString, FieldRule> rules = standardRules();
    rules[QString::fromUtf8("Näme mit `Tick`")] = rules[QStringLiteral("s_short")];
    rules[QString::fromUtf8("Notiz €")] = rules[QStringLiteral("s_text")];
    EXPECT_TRUE(import(connect(), table, fieldsFor(connect(), table, rules), message()))
        << takeLogLines().join('\n').toStdString();
    const std::vector<SqlValue> row = queryRow(
        m_db, QString::fromUtf8("SELECT `Näme mit ``Tick```, `Notiz €` FROM `Bestellungen ``€`` Köln`"),
        {SqlValue::Kind::Text, SqlValue::Kind::Text});
    ASSERT_EQ(row.size(), 2u);
    EXPECT_EQ(row[0].toString(), MessageValues().name);
    EXPECT_EQ(row[1].toString(), MessageValues().note);
}

// A target that cannot be opened: the line gives the driver's reason and the connection string with
// its password masked.
TEST_F(MariadbInsert, ATargetThatCannotBeOpenedGivesTheDriversReason)
{
    const QString wrong = connect().replace(QStringLiteral("Database=tavrolin"), QStringLiteral("Database=nowhere"));
    EXPECT_FALSE(import(wrong, QStringLiteral("orders"), fieldsFor(connect(), QStringLiteral("orders")), message()));
    const QStringList lines = takeLogLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(QStringLiteral(" #1437 Driver={MariaDB Unicode};"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("to database 'nowhere'"))) << lines[0].toStdString();
    EXPECT_FALSE(lines[0].contains(server().password())) << lines[0].toStdString();
}

// What a strict server refuses: the row fails alone with the driver's reason, the next one is imported.
struct StrictCase
{
    const char* name;
    const char* alter;  // how the table differs from kOrdersTable
    MessageValues values;
    const char* reason;  // part of the driver's text
};

MessageValues with(QString MessageValues::*field, const char* value)
{
    MessageValues v;
    v.*field = QString::fromUtf8(value);
    return v;
}

class MariadbStrictMode : public MariadbInsert, public ::testing::WithParamInterface<StrictCase>
{
};

TEST_P(MariadbStrictMode, RefusesTheRowWithTheDriversReasonAndTakesTheNext)
{
    const StrictCase& c = GetParam();
    if (*c.alter) {
        ASSERT_TRUE(m_db.execute(QString::fromLatin1(c.alter)).ok());
    }
    const QString fields = fieldsFor(connect(), QStringLiteral("orders"));
    EXPECT_FALSE(import(connect(), QStringLiteral("orders"), fields, message(c.values)));
    const QStringList lines = takeLogLines();
    ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].contains(QString::fromLatin1(c.reason))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral(" #1420 "))) << lines[0].toStdString();
    EXPECT_EQ(rowCount(m_db, QStringLiteral("orders")), 0);
    EXPECT_TRUE(import(connect(), QStringLiteral("orders"), fields, message(with(&MessageValues::name, "Jürgen Öz"))))
        << takeLogLines().join('\n').toStdString();
    EXPECT_EQ(rowCount(m_db, QStringLiteral("orders")), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Values, MariadbStrictMode,
    ::testing::Values(
        StrictCase{"TooLongForItsColumn", "", with(&MessageValues::name, "A name of more than twenty characters"),
                   "Data too long for column 's_short'"},
        StrictCase{"FourByteCharacterInUtf8mb3", "ALTER TABLE orders MODIFY s_short VARCHAR(20) CHARACTER SET utf8mb3",
                   {}, "Incorrect string value"},
        StrictCase{"MissingDateInTimestamp", "ALTER TABLE orders MODIFY ts TIMESTAMP NULL",
                   with(&MessageValues::when, "unknown"), "Incorrect datetime value"}),
    [](const ::testing::TestParamInfo<StrictCase>& info) { return std::string(info.param.name); });

// Texts whose UTF-16 units end in the bytes D8-DB, which a UTF-16 parameter of the MariaDB driver reads
// past; each goes into every text column type and must come back byte for byte.
struct ExactTextCase
{
    const char* name;
    QString text;
};

void PrintTo(const ExactTextCase& c, std::ostream* out)
{
    *out << c.name;
}

class MariadbExactText : public MariadbInsert, public ::testing::WithParamInterface<ExactTextCase>
{
};

TEST_P(MariadbExactText, IsStoredByteExactInEveryTextColumnType)
{
    const QStringList columns{"c_char", "c_varchar", "c_tinytext", "c_text", "c_mediumtext", "c_longtext"};
    ASSERT_TRUE(m_db.execute(QStringLiteral("DROP TABLE IF EXISTS texts")).ok());
    ASSERT_TRUE(m_db.execute(QStringLiteral("CREATE TABLE texts (id INT AUTO_INCREMENT PRIMARY KEY, c_char CHAR(255), "
                                            "c_varchar VARCHAR(1000), c_tinytext TINYTEXT, c_text TEXT, "
                                            "c_mediumtext MEDIUMTEXT, c_longtext LONGTEXT) CHARACTER SET utf8mb4"))
                    .ok());
    std::map<QString, FieldRule> rules;
    for (const QString& column : columns)
        rules[column] = FieldRule{FieldMode::Text, QStringLiteral("Note:"), "[ENDOFLINE]", {}, {}};
    MessageValues values;
    values.note = GetParam().text;
    values.attachment = false;
    const QString table = QStringLiteral("texts");
    ASSERT_TRUE(import(connect(), table, fieldsFor(connect(), table, rules), message(values)))
        << takeLogLines().join('\n').toStdString();

    const QByteArray expected = GetParam().text.toUtf8().toHex().toUpper();
    for (const QString& column : columns) {
        const std::vector<SqlValue> row =
            queryRow(m_db, QStringLiteral("SELECT HEX(%1) FROM texts").arg(column), {SqlValue::Kind::Text});
        ASSERT_EQ(row.size(), 1u);
        EXPECT_EQ(row[0].toString().toLatin1(), expected) << column.toStdString();
    }
    EXPECT_EQ(rowCount(m_db, table), 1);
}

// 80 characters: every one of them fits a TINYTEXT's 255 bytes.
QString longMixedText()
{
    const QString piece = QString::fromUtf8("Ø Ù Ú Û Ә י 付 ß ");
    QString text;
    while (text.size() < 80)
        text += piece;
    return text.left(79) + QChar(0x4ED8);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, MariadbExactText,
    ::testing::Values(ExactTextCase{"OSlash", QString(QChar(0x00D8))}, ExactTextCase{"UGrave", QString(QChar(0x00D9))},
                      ExactTextCase{"HebrewYod", QString(QChar(0x05D9))},
                      ExactTextCase{"CjkU4ED8", QString(QChar(0x4ED8))}, ExactTextCase{"LongMixed", longMixedText()}),
    [](const ::testing::TestParamInfo<ExactTextCase>& info) { return std::string(info.param.name); });

// A group of three rows whose commit is cut off by what beforeCommit (or beforePrepare) does; the mark it
// left, the one noted before the prepare when the prepare did not succeed.
QString commitCutOff(const QString& connect, const std::function<void()>& beforeCommit,
                     const std::function<void()>& beforePrepare = [] {})
{
    TargetImporter importer(targetOf(connect, QStringLiteral("orders"), fieldsFor(connect, QStringLiteral("orders"))),
                            OdbcConnectOptions{false, 2, 2, 2});
    CommitGroup group;
    for (int i = 1; i <= 3; ++i) {
        MessageValues v;
        v.quantity = QString::number(i);
        v.attachment = false;
        EXPECT_TRUE(addRow(importer, group, message(v)));
    }
    MarkTaker record(beforeCommit, beforePrepare);
    const CommitGroup::Outcome outcome = importer.commitNow(group, &record);
    EXPECT_TRUE(outcome.committed.empty());
    EXPECT_FALSE(outcome.rest.ok());
    EXPECT_NE(outcome.rest.kind(), ErrorKind::ConnectionLost) << "the rows must not be written again in this run";
    EXPECT_TRUE(record.noted.startsWith(QStringLiteral("mariadb "))) << record.noted.toStdString();
    if (!record.mark.isEmpty()) {
        EXPECT_EQ(record.mark, record.noted + QStringLiteral(" prepared"));
    }
    return record.mark.isEmpty() ? record.noted : record.mark;
}

MarkedCommit outcomeOf(const QString& connect, const QString& mark)
{
    TargetImporter importer(targetOf(connect, QStringLiteral("orders"), fieldsFor(connect, QStringLiteral("orders"))));
    EXPECT_TRUE(importer.makeReady().ok());
    return importer.commitOutcome(mark, {});
}

// The server freezes after the group was prepared; the COMMIT sent to it is cut by the deadline and
// carried out when the server resumes. Its mark tells the next connection that the rows committed.
TEST_F(MariadbInsert, ACommitCutByTheDeadlineIsAnsweredByItsMark)
{
    const QString mark = commitCutOff(connect(), [] { server().freeze(true); });
    server().freeze(false);
    EXPECT_EQ(outcomeOf(connect(), mark), MarkedCommit::Committed);
    EXPECT_EQ(rowCount(m_db, QStringLiteral("orders")), 3);

    QString elsewhere = mark;
    elsewhere.replace(8, 4, QStringLiteral("0000"));
    EXPECT_EQ(outcomeOf(connect(), elsewhere), MarkedCommit::Unknown) << "another server's mark";
}

// The session ends between the group's preparation and its commit: the prepared transaction stays
// listed, and the question about its mark commits it.
TEST_F(MariadbInsert, APreparedGroupWhoseSessionEndedCommitsWhenAskedAbout)
{
    const QString mark = commitCutOff(connect(), [this] { killOtherSessions(); });
    EXPECT_EQ(rowCount(m_db, QStringLiteral("orders")), 0) << "prepared, not committed";
    EXPECT_EQ(outcomeOf(connect(), mark), MarkedCommit::Committed);
    EXPECT_EQ(rowCount(m_db, QStringLiteral("orders")), 3);
    EXPECT_EQ(outcomeOf(connect(), mark), MarkedCommit::Committed) << "asked again";
    EXPECT_EQ(rowCount(m_db, QStringLiteral("orders")), 3);
}

// The server is killed after the group was prepared and before its commit: the prepared transaction
// outlives the restart, and the question about its mark commits it; nothing stays prepared.
TEST_F(MariadbInsert, AGroupPreparedBeforeAKillOfTheServerIsCommittedOnceAfterItsRestart)
{
    const QString mark = commitCutOff(connect(), [] { server().kill(); });
    ASSERT_TRUE(server().resume()) << server().error().toStdString();
    reopen();
    EXPECT_TRUE(preparedXids().contains(XaTransaction::prefix())) << "prepared, not committed";
    EXPECT_EQ(rowCount(m_db, QStringLiteral("orders")), 0);
    EXPECT_EQ(outcomeOf(connect(), mark), MarkedCommit::Committed);
    EXPECT_EQ(preparedXids(), QString());
    EXPECT_EQ(rowCount(m_db, QStringLiteral("orders")), 3);
}

// After a restart, session ids are handed out again: a mark from before it is answered only by its
// prepared transaction, never through a session that has the mark's id now.
TEST_F(MariadbInsert, AMarkFromBeforeARestartIsNotAnsweredThroughASessionWithItsId)
{
    MarkTaker record;
    {
        TargetImporter importer(targetOf(connect(), QStringLiteral("orders"), fieldsFor(connect(), QStringLiteral("orders"))));
        CommitGroup group;
        ASSERT_TRUE(addRow(importer, group, message()));
        ASSERT_EQ(importer.commitNow(group, &record).committed.size(), 1u);
    }
    EXPECT_EQ(outcomeOf(connect(), record.mark), MarkedCommit::Committed) << "before the restart";

    server().kill();
    ASSERT_TRUE(server().resume()) << server().error().toStdString();
    reopen();
    const qlonglong session = record.mark.section(QLatin1Char(' '), 3, 3).toLongLong();
    std::vector<OdbcConnection> sessions;
    for (qlonglong id = 0; id < session && sessions.size() < 200;) {
        sessions.emplace_back();
        ASSERT_TRUE(sessions.back().open(connect()).ok());
        id = queryRow(sessions.back(), QStringLiteral("SELECT CONNECTION_ID()"), {SqlValue::Kind::Int64})
                 .at(0)
                 .toInt64();
    }
    ASSERT_EQ(queryRow(sessions.back(), QStringLiteral("SELECT CONNECTION_ID()"), {SqlValue::Kind::Int64}).at(0).toInt64(),
              session);
    EXPECT_EQ(outcomeOf(connect(), record.mark), MarkedCommit::Unknown) << "its session id is taken";
    sessions.clear();
    EXPECT_EQ(outcomeOf(connect(), record.mark), MarkedCommit::Unknown) << "its session id is free";
    EXPECT_EQ(rowCount(m_db, QStringLiteral("orders")), 1);
}

// The process ends between the prepare and the record of its success: the mark noted before the
// prepare finds the prepared transaction, which the question commits.
TEST_F(MariadbInsert, AGroupWhosePrepareWasNotRecordedIsCommittedWhenAskedAbout)
{
    const QString noted = commitCutOff(connect(), [this] { killOtherSessions(); });
    const QString onlyNoted = noted.chopped(QStringLiteral(" prepared").size());
    EXPECT_TRUE(preparedXids().contains(XaTransaction::prefix()));
    EXPECT_EQ(outcomeOf(connect(), onlyNoted), MarkedCommit::Committed);
    EXPECT_EQ(preparedXids(), QString());
    EXPECT_EQ(rowCount(m_db, QStringLiteral("orders")), 3);
}

// XA PREPARE is cut off by the deadline (the server frozen): it is not written again, and the question
// about the mark noted before it leaves nothing prepared, whether the server carried it out or not.
TEST_F(MariadbInsert, APrepareCutByTheDeadlineLeavesNothingPreparedAfterTheQuestion)
{
    const QString noted = commitCutOff(connect(), [] {}, [] { server().freeze(true); });
    server().freeze(false);
    EXPECT_FALSE(noted.endsWith(QStringLiteral(" prepared")));
    const MarkedCommit outcome = outcomeOf(connect(), noted);
    EXPECT_NE(outcome, MarkedCommit::NotCommitted);
    EXPECT_EQ(preparedXids(), QString());
    EXPECT_EQ(rowCount(m_db, QStringLiteral("orders")), outcome == MarkedCommit::Committed ? 3 : 0);
}

// The server is killed before the prepare: the transaction is gone, and its mark tells nothing.
TEST_F(MariadbInsert, APrepareThatNeverReachedTheServerIsNotTakenForACommit)
{
    const QString noted = commitCutOff(connect(), [] {}, [] { server().kill(); });
    ASSERT_TRUE(server().resume()) << server().error().toStdString();
    reopen();
    EXPECT_EQ(outcomeOf(connect(), noted), MarkedCommit::Unknown);
    EXPECT_EQ(preparedXids(), QString());
    EXPECT_EQ(rowCount(m_db, QStringLiteral("orders")), 0);
}

// A row larger than the server's max_allowed_packet is refused before it is sent, alone; the rows
// beside it are imported over the same connection.
TEST_F(MariadbInsert, ARowOverThePacketLimitFailsAloneWithoutDroppingTheConnection)
{
    MariadbServer small;
    ASSERT_TRUE(small.start({QStringLiteral("--max-allowed-packet=1M")})) << small.error().toStdString();
    OdbcConnection db;
    ASSERT_TRUE(db.open(small.odbcConnectString()).ok());
    ASSERT_TRUE(db.execute(QString::fromLatin1(kOrdersTable)).ok());
    const QString fields = fieldsFor(small.odbcConnectString(), QStringLiteral("orders"));
    TargetImporter importer(targetOf(small.odbcConnectString(), QStringLiteral("orders"), fields));
    CommitGroup group;
    for (int i = 1; i <= 3; ++i) {
        MessageValues v;
        v.quantity = QString::number(i);
        v.attachment = i == 2;
        ASSERT_TRUE(addRow(importer, group, message(v)));
    }
    const CommitGroup::Outcome outcome = importer.commitNow(group, nullptr);
    EXPECT_EQ(outcome.committed, (std::vector<size_t>{0, 2}));
    ASSERT_EQ(outcome.refused.size(), 1u);
    EXPECT_EQ(outcome.refused[0].member, 1u);
    EXPECT_TRUE(outcome.refused[0].error.contains(QStringLiteral("max_allowed_packet"))) << outcome.refused[0].error.toStdString();
    EXPECT_TRUE(outcome.rest.ok());
    EXPECT_EQ(rowCount(db, QStringLiteral("orders")), 2);
}

}  // namespace
