/*
 * Tests writing one row of the connections table to its own SQLite export file and reading it back
 * as a new row. The fixture fills the language texts the messages use and replaces the message box
 * presenter with a recorder, so each test can compare an error with the expected text slots and
 * check that nothing was shown, because export and import return their errors to the caller. Every
 * import goes through the same function: the first suite round-trips a full row, and the other
 * suites feed it malformed files and crafted target strings. Each test then checks how many rows
 * the configuration database holds, so that a refusal is seen to store nothing.
 */
#include "app/AppSettings.h"
#include "db/OdbcConnection.h"
#include "base/LanguageTexts.h"
#include "base/MessageBox.h"
#include "store/CTAVROLIN_CONNECTS.h"
#include "store/ConfigDatabase.h"
#include "store/ConfigSchema.h"
#include "store/ConnectionExport.h"
#include "store/CredentialCipher.h"
#include "store/StoredText.h"
#include "store/support/ConfigDbFixture.h"
#include "support/FileLocks.h"
#include "support/SqlProbe.h"
#include "support/TestLanguageFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace {

// One message the presenter was asked to display.
struct Shown
{
    QString text;
    QString caption;
};
// Messages recorded since SetUp cleared the list; the tests expect it to stay empty because the
// functions under test return their errors instead of showing them.
QList<Shown> g_shown;

// Stands in for the message box; the icon is ignored.
void recordMessage(const QString& text, const QString& caption, MessageIcon)
{
    g_shown << Shown{text, caption};
}

class ConnectionExport : public ConfigDbFixture
{
protected:
    void SetUp() override
    {
        ConfigDbFixture::SetUp();
        // The slots the export and import messages use, set to the test file's texts so that an
        // error can be compared with testLanguageText(slot).
        for (int slot : {531, 533, 534, 535, 536, 1458, 1459})
            languageTexts().setText(slot, testLanguageText(slot));
        g_shown.clear();
        // Installed only after the clear, so that a message from an earlier test cannot count
        // here.
        setMessageBoxPresenter(recordMessage);
    }
    void TearDown() override
    {
        // The recorder is removed before the base fixture tears the database down.
        setMessageBoxPresenter(nullptr);
        languageTexts().clear();
        ConfigDbFixture::TearDown();
    }

    QString configFile() const { return dataFolder() + "tavrolin.db"; }
    // The window's bound on the file's statements, so that a file that would hold the import fails it.
    static OdbcConnectOptions boundedOptions()
    {
        OdbcConnectOptions options;
        options.queryTimeoutSeconds = 10;
        options.callDeadlineSeconds = 10;
        return options;
    }
    // Unlike the direct ImportConnection calls in the first test, this passes the bounded options,
    // so a file that would stall the import ends in a refusal.
    Result<int> importFile(const QString& path) { return ImportConnection(appSettings(), path, boundedOptions()); }
    QString exportFile() const { return m_home.path() + "/orders" + kExportFileSuffix; }
    long long connections() const
    {
        // Counts rows with SqlProbe on the file itself instead of through the record classes under
        // test.
        return SqlProbe::scalar(SqlProbe::sqliteConnectString(configFile()), "SELECT COUNT(*) FROM TAVROLIN_CONNECTS");
    }
    static QByteArray contents(const QString& path)
    {
        QFile file(path);
        // A file that cannot be opened reads as an empty array, so a missing file compares equal
        // to empty contents.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // A connection with every column set, outside text in its name and table included.
    int addFullConnection()
    {
        CTAVROLIN_CONNECTS rs(configDatabase());
        // The filter on id -1 only keeps the open from loading rows before AddNew appends one.
        rs.m_filter = RecordFilter::byId(-1);
        EXPECT_TRUE(rs.Open().ok());
        EXPECT_TRUE(rs.AddNew().ok());
        rs.m_MODE = 3;
        // Quotes, a statement separator, a comment marker and non-ASCII bytes in the name: the
        // round trip matches only if these are carried as values.
        rs.m_NAME = QString::fromUtf8("Bestellungen 'x'); DROP TABLE TAVROLIN_CONNECTS; -- \xF0\x9F\x93\xA7");
        rs.m_ENABLED = 1;
        // Account 7 lets the first test see that the export file holds -1 and that the import
        // keeps -1, while the original row keeps 7.
        rs.m_ACCOUNTID = 7;
        rs.m_FILTER = StoreTextInBinary("<SENDER>a@b</SENDER>");
        // The length argument keeps the zero byte inside the 15 bytes, so a binary column that
        // stopped at the first zero would fail the comparison.
        rs.m_ODBC = QByteArray("encrypted\0bytes", 15);
        rs.m_TABLE = "orders]; DELETE FROM x; --";
        rs.m_FIELDS = StoreTextInBinary("<FIELD>1</FIELD>");
        // A 100000-character sample checks that a large value survives.
        rs.m_SAMPLEMESSAGE = StoreTextInBinary(QString(100000, QChar('m')));
        rs.m_OLDMSG = 2;
        rs.m_OLDFOLDER = "Done";
        // Each of the ten TEXT, INT, MEMO and DATE columns gets its own value; MEMO i holds i + 1
        // bytes of value i, so MEMO0 is one zero byte.
        for (int i = 0; i < 10; ++i) {
            rs.m_TEXT[i] = QStringLiteral("text %1").arg(i);
            rs.m_INT[i] = 100 + i;
            rs.m_MEMO[i] = QByteArray(i + 1, char(i));
            rs.m_DATE[i] = QDateTime(QDate(2026, 1, i + 1), QTime(8, i, 0), Qt::LocalTime);
        }
        EXPECT_TRUE(rs.Update().ok());
        // After Update, m_ID holds the id of the new row.
        return rs.m_ID;
    }

    // Every column but m_ID and m_ACCOUNTID, which the import sets anew.
    static void expectSameExceptIdAndAccount(const CTAVROLIN_CONNECTS& a, const CTAVROLIN_CONNECTS& b)
    {
        EXPECT_EQ(a.m_MODE, b.m_MODE);
        EXPECT_EQ(a.m_NAME, b.m_NAME);
        EXPECT_EQ(a.m_ENABLED, b.m_ENABLED);
        EXPECT_EQ(a.m_FILTER, b.m_FILTER);
        EXPECT_EQ(a.m_ODBC, b.m_ODBC);
        EXPECT_EQ(a.m_TABLE, b.m_TABLE);
        EXPECT_EQ(a.m_FIELDS, b.m_FIELDS);
        EXPECT_EQ(a.m_SAMPLEMESSAGE, b.m_SAMPLEMESSAGE);
        EXPECT_EQ(a.m_OLDMSG, b.m_OLDMSG);
        EXPECT_EQ(a.m_OLDFOLDER, b.m_OLDFOLDER);
        EXPECT_EQ(a.m_TEXT, b.m_TEXT);
        EXPECT_EQ(a.m_INT, b.m_INT);
        EXPECT_EQ(a.m_MEMO, b.m_MEMO);
        EXPECT_EQ(a.m_DATE, b.m_DATE);
    }
};

TEST_F(ConnectionExport, ExportThenImportKeepsEveryColumnAndSetsNoAccount)
{
    const int id = addFullConnection();
    const Status exported = ExportConnection(appSettings(), id, exportFile());
    ASSERT_TRUE(exported.ok()) << exported.error().toStdString();
    EXPECT_TRUE(g_shown.isEmpty());
    // Masking the permissions with both read bits must give 0: neither group nor others may read
    // the export.
    EXPECT_EQ(QFileInfo(exportFile()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    const QString file = SqlProbe::sqliteConnectString(exportFile());
    EXPECT_EQ(SqlProbe::scalar(file, "SELECT COUNT(*) FROM TAVROLIN_EXPORT"), 1);
    EXPECT_EQ(SqlProbe::scalar(file, "SELECT ACCOUNTID FROM TAVROLIN_EXPORT"), -1);

    // Importing twice gives two connections of the same name.
    const Result<int> first = ImportConnection(appSettings(), exportFile());
    const Result<int> second = ImportConnection(appSettings(), exportFile());
    ASSERT_TRUE(first.ok()) << first.error().toStdString();
    ASSERT_TRUE(second.ok());
    EXPECT_NE(first.value(), second.value());
    // The original row plus two imports gives 3.
    EXPECT_EQ(connections(), 3);

    CTAVROLIN_CONNECTS original(configDatabase());
    original.m_filter = RecordFilter::byId(id);
    ASSERT_TRUE(original.Open().ok());
    for (int imported : {first.value(), second.value()}) {
        CTAVROLIN_CONNECTS copy(configDatabase());
        copy.m_filter = RecordFilter::byId(imported);
        ASSERT_TRUE(copy.Open().ok());
        ASSERT_FALSE(copy.IsEOF());
        expectSameExceptIdAndAccount(original, copy);
        EXPECT_EQ(copy.m_ACCOUNTID, -1);
    }
    EXPECT_EQ(original.m_ACCOUNTID, 7);
}

TEST_F(ConnectionExport, ExportReplacesAnOldFileOnlyWhenComplete)
{
    const int id = addFullConnection();
    ASSERT_TRUE(ExportConnection(appSettings(), id, exportFile()).ok());
    // A second export to the same path must replace the file, so it still holds one row.
    ASSERT_TRUE(ExportConnection(appSettings(), id, exportFile()).ok());
    EXPECT_EQ(SqlProbe::scalar(SqlProbe::sqliteConnectString(exportFile()), "SELECT COUNT(*) FROM TAVROLIN_EXPORT"), 1);

    // An unknown id is a failure, shown, and the old file stays as it was.
    const QByteArray before = contents(exportFile());
    const Status unknown = ExportConnection(appSettings(), id + 1000, exportFile());
    EXPECT_FALSE(unknown.ok());
    // The error begins with text 533.
    EXPECT_TRUE(unknown.error().startsWith(testLanguageText(533))) << unknown.error().toStdString();
    EXPECT_TRUE(g_shown.isEmpty());  // the caller shows it
    // Comparing the bytes shows the old file untouched.
    EXPECT_EQ(contents(exportFile()), before);

    // A write that fails at the end (the target is a folder with a file in it) leaves no trace.
    const QString folder = m_home.path() + "/taken" + kExportFileSuffix;
    // writeFile creates the folder along with keep.txt, so the target is a folder that is not
    // empty.
    m_home.writeFile("taken" + kExportFileSuffix + "/keep.txt", "keep");
    EXPECT_FALSE(ExportConnection(appSettings(), id, folder).ok());
    EXPECT_EQ(contents(folder + "/keep.txt"), "keep");
    // The Hidden flag also lists dot files, so a temporary file left beside the target would show
    // up; the folder is not a file and is not listed.
    EXPECT_EQ(QDir(m_home.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"orders" + kExportFileSuffix});
}

TEST_F(ConnectionExport, TheConfigurationDatabaseIsRefusedInEveryForm)
{
    const int id = addFullConnection();
    const QString symbolic = m_home.path() + "/symbolic" + kExportFileSuffix;
    const QString hard = m_home.path() + "/hard" + kExportFileSuffix;
    // Each path below names the configuration file: a symbolic link, a hard link, a path with
    // "./", one relative to the working folder, and one that goes up and comes back through the
    // data folder's own name.
    ASSERT_TRUE(QFile::link(configFile(), symbolic));
    ASSERT_EQ(::link(QFile::encodeName(configFile()).constData(), QFile::encodeName(hard).constData()), 0);
    const QString dotted = dataFolder() + "./tavrolin.db";
    const QString relative = QDir::current().relativeFilePath(configFile());
    const QString upAndBack = dataFolder() + "../" + QFileInfo(dataFolder() + ".").dir().dirName() + "/./tavrolin.db";
    // The -wal file must exist, so that its refusal is checked against a real file.
    ASSERT_TRUE(QFile::exists(configFile() + "-wal"));
    for (const QString& path : {configFile(), dotted, "./" + relative, upAndBack, symbolic, hard, configFile() + "-wal"}) {
        SCOPED_TRACE(path.toStdString());
        const Status refused = ExportConnection(appSettings(), id, path);
        EXPECT_FALSE(refused.ok());
        // Every form gets exactly text 536, with nothing added.
        EXPECT_EQ(refused.error(), testLanguageText(536));
    }
    EXPECT_EQ(connections(), 1);
    // The link is still a link, so the refused export did not replace it with a file.
    EXPECT_TRUE(QFileInfo(symbolic).isSymLink());
}

// The import opens nothing of the configuration database: not through a link to it or to a file SQLite
// keeps beside it, nor through a link beside the export file that SQLite would open as that file's journal.
TEST_F(ConnectionExport, ImportRefusesEveryFileOfTheConfigurationDatabaseBeforeOpeningIt)
{
    const int id = addFullConnection();
    ASSERT_TRUE(ExportConnection(appSettings(), id, exportFile()).ok());
    QFile journal(configFile() + "-journal");  // a journal lives only for a moment; this one stays
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
    journal.close();
    QStringList refused;
    // A symbolic link to the database and to each of its side files, each named like an export
    // file.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        const QString link = m_home.path() + "/link" + QLatin1String(suffix) + kExportFileSuffix;
        ASSERT_TRUE(QFile::link(configFile() + QLatin1String(suffix), link));
        refused << link;
    }
    const QString hard = m_home.path() + "/hard" + kExportFileSuffix;
    ASSERT_EQ(::link(QFile::encodeName(configFile()).constData(), QFile::encodeName(hard).constData()), 0);
    const QString besideALink = m_home.path() + "/beside" + kExportFileSuffix;
    ASSERT_TRUE(QFile::copy(exportFile(), besideALink));
    // The copy is a valid export file, but the "-journal" name beside it is a link to the
    // configuration database's -shm file.
    ASSERT_TRUE(QFile::link(configFile() + "-shm", besideALink + "-journal"));
    refused << hard << besideALink;

    for (const QString& path : refused) {
        SCOPED_TRACE(path.toStdString());
        const Result<int> imported = importFile(path);
        ASSERT_FALSE(imported.ok());
        // Every refusal is text 535, a newline, then text 1458.
        EXPECT_EQ(imported.error(), testLanguageText(535) + "\n" + testLanguageText(1458));
        EXPECT_TRUE(HoldsSqliteLocks(configFile()));
    }
    EXPECT_EQ(connections(), 1);
    ASSERT_TRUE(QFile::remove(configFile() + "-journal"));
    // The unchanged export file still imports, so the refusals above came from the links and not
    // from the file.
    EXPECT_TRUE(importFile(exportFile()).ok());  // the export file itself
}

// A file to import and the refusal it must cause.
struct BadFile
{
    // Also names the test case and is what PrintTo prints.
    const char* name;
    QStringList sql;  // run on a new SQLite file; empty: the file holds the bytes of raw
    // When both sql and raw are empty, as in "Missing", no file is written at all.
    QByteArray raw;
    int causeSlot = 0;  // the text the refusal gives after text 535, when one of ours
};

// gtest prints the parameter by its name instead of dumping its bytes.
void PrintTo(const BadFile& b, std::ostream* os)
{
    *os << b.name;
}

// The export table's create statement with one substring replaced; for example, replacing
// ",[DATE9] TIMESTAMP" with "" drops the last column.
QString exportTableWith(const QString& from, const QString& to)
{
    return CreateTableStatement(kExportTable).replace(from, to);
}

class BadImportFile : public ConnectionExport, public ::testing::WithParamInterface<BadFile>
{
};

TEST_P(BadImportFile, IsRefusedWithAMessageAndChangesNothing)
{
    const BadFile& bad = GetParam();
    const QString path = m_home.path() + "/bad" + kExportFileSuffix;
    // The raw bytes are written only when there is no SQL and raw is not null, so "Missing" leaves
    // no file at the path.
    if (bad.sql.isEmpty() && !bad.raw.isNull())
        m_home.writeFile("bad" + kExportFileSuffix, bad.raw);
    if (!bad.sql.isEmpty()) {
        OdbcConnection file;  // one connection: a pragma holds for the statements after it
        ASSERT_TRUE(file.open(SqlProbe::sqliteConnectString(path)).ok());
        for (const QString& sql : bad.sql)
            ASSERT_TRUE(file.execute(sql).ok()) << sql.toStdString();
    }

    const Result<int> imported = importFile(path);
    ASSERT_FALSE(imported.ok());
    // Every refusal starts with text 535; with a cause slot, the whole error must be 535, a
    // newline and the cause text.
    EXPECT_TRUE(imported.error().startsWith(testLanguageText(535))) << imported.error().toStdString();
    if (bad.causeSlot != 0) {
        const QString expected = testLanguageText(535) + "\n" + testLanguageText(bad.causeSlot);
        EXPECT_EQ(imported.error().toStdString(), expected.toStdString());
    }
    EXPECT_TRUE(g_shown.isEmpty());
    // This fixture adds no rows, so any row here came from the refused import.
    EXPECT_EQ(connections(), 0);
}

// The export table's columns, read from a table of the same shape.
const QString kViewOfARealTable = QStringLiteral("CREATE VIEW TAVROLIN_EXPORT AS SELECT * FROM REAL_EXPORT");
// The recursive part never stops and n.i < 0 is never true, so reading a row from this view never
// ends; the case expects text 1459, and the bounded options also limit it.
const QString kEndlessView = QStringLiteral(
    "CREATE VIEW TAVROLIN_EXPORT AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
    "SELECT REAL_EXPORT.* FROM REAL_EXPORT, n WHERE n.i < 0");

// A table shaped like the export table under another name, with one row for the views to select
// from.
QStringList realTableWithARow()
{
    return {exportTableWith(QStringLiteral("TAVROLIN_EXPORT"), QStringLiteral("REAL_EXPORT")),
            QStringLiteral("INSERT INTO REAL_EXPORT ([NAME],[ACCOUNTID]) VALUES ('n', -1)")};
}

// One row with a name, account -1 and MEMO0 set to %1: NULL in the plain cases,
// zeroblob(kMaxImportRowBytes + 1) for the value one byte over the limit.
const QString kRow = QStringLiteral("INSERT INTO TAVROLIN_EXPORT ([NAME],[ACCOUNTID],[MEMO0]) VALUES ('n', -1, %1)");

// ReservedName uses kNewRowPlaceholder as the name, and EndlessViewTheSchemaCallsATable turns
// writable_schema on to relabel the view as a table in sqlite_master. View, EndlessRecursiveView
// and GeneratedColumn expect text 1459 after 535; the others check only the 535 prefix.
INSTANTIATE_TEST_SUITE_P(
    Files, BadImportFile,
    ::testing::Values(
        BadFile{"Missing", {}, QByteArray()},
        BadFile{"NotSqlite", {}, QByteArray("This is a text file, not a database.\n").repeated(200)},
        BadFile{"NoExportTable", {CreateTableStatement(kConnectsTable)}, {}},
        BadFile{"EmptyTable", {CreateTableStatement(kExportTable)}, {}},
        BadFile{"MissingColumn", {exportTableWith(",[DATE9] TIMESTAMP", ""), kRow.arg("NULL")}, {}},
        BadFile{"ExtraColumn", {exportTableWith(");", ",[EXTRA] INTEGER);"), kRow.arg("NULL")}, {}},
        BadFile{"HugeBinaryValue",
                {CreateTableStatement(kExportTable), kRow.arg(QStringLiteral("zeroblob(%1)").arg(kMaxImportRowBytes + 1))},
                {}},
        BadFile{"ReservedName",
                {CreateTableStatement(kExportTable),
                 QStringLiteral("INSERT INTO TAVROLIN_EXPORT ([NAME]) VALUES ('%1')").arg(kNewRowPlaceholder)},
                {}},
        BadFile{"View", realTableWithARow() << kViewOfARealTable, {}, 1459},
        BadFile{"EndlessRecursiveView", realTableWithARow() << kEndlessView, {}, 1459},
        BadFile{"EndlessViewTheSchemaCallsATable",
                realTableWithARow() << kEndlessView << QStringLiteral("PRAGMA writable_schema=ON")
                                    << QStringLiteral("UPDATE sqlite_master SET type='table' WHERE name='TAVROLIN_EXPORT'"),
                {}},  // SQLite itself finds the schema malformed
        BadFile{"GeneratedColumn",
                {exportTableWith(",[DATE9] TIMESTAMP", ",[DATE9] TIMESTAMP AS (zeroblob(1000000))"), kRow.arg("NULL")},
                {},
                1459}),
    [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A target string as an export file carries it, and what its import comes to. "<home>" in the string
// stands for the test's home folder, "<data>" for its data folder.
struct ImportedTarget
{
    // Names the test case and is what PrintTo prints.
    const char* name;
    QString odbc;
    int refusalSlot;     // 0: imported
    const char* key;     // the key the refusal names
    QString piece = {};  // another installation's key piece, when not ours
    QString value = {};  // the driver, data source or value the refusal names beside the key
};

// gtest prints the row by its name.
void PrintTo(const ImportedTarget& t, std::ostream* os)
{
    *os << t.name;
}

// Every file under the folder, for a check that nothing was written.
QStringList filesUnder(const QString& folder)
{
    QStringList files;
    // Hidden and system files in subfolders are listed too, so a trace file or a new database
    // anywhere under home is seen.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    // Sorted, so that two listings compare regardless of the order the iterator walks in.
    files.sort();
    return files;
}

// The one data source written into the private odbc.ini; the rows expect it to be accepted, and an
// unlisted one to be refused with 1329.
const QString kDataSource = QStringLiteral("TavrolinImportSource");

class ImportedTargetString : public ConnectionExport, public ::testing::WithParamInterface<ImportedTarget>
{
protected:
    void SetUp() override
    {
        ConnectionExport::SetUp();
        // The key and the value each in brackets, so that the test sees which the text names.
        for (int slot : {1312, 1313, 1314, 1329, 1330, 1331})
            languageTexts().setText(slot, QStringLiteral("#%1 [%s] [%s]").arg(slot));
        // Text 1381 has no placeholders: a refusal of the configuration database names no key,
        // matching the rows whose key is empty.
        languageTexts().setText(1381, QStringLiteral("#1381"));
        // One data source the driver manager lists, in a private odbc.ini.
        m_savedOdbcIni = qgetenv("ODBCINI");
        // A single data source whose driver is SQLite3 and whose database lies in the test's home
        // folder.
        m_home.writeFile("odbc.ini", QStringLiteral("[%1]\nDriver=SQLite3\nDatabase=%2/source.db\n")
                                         .arg(kDataSource, m_home.path())
                                         .toUtf8());
        qputenv("ODBCINI", QFile::encodeName(m_home.path() + "/odbc.ini"));
    }
    void TearDown() override
    {
        if (m_savedOdbcIni.isNull())
            qunsetenv("ODBCINI");
        else
            qputenv("ODBCINI", m_savedOdbcIni);
        ConnectionExport::TearDown();
    }

    // An export file of one connection whose target string is odbc, encrypted with the piece given.
    void exportConnectionWith(const QString& odbc, const QString& piece)
    {
        CTAVROLIN_CONNECTS rs(configDatabase());
        rs.m_filter = RecordFilter::byId(-1);
        ASSERT_TRUE(rs.Open().ok());
        ASSERT_TRUE(rs.AddNew().ok());
        rs.m_NAME = "orders";
        // With no piece, the string is encrypted the way this installation encrypts text; with a
        // piece, it goes through a CredentialCipher of that piece, which the import cannot
        // decrypt. In both cases it is wrapped by StoreTextInBinary.
        rs.m_ODBC = StoreTextInBinary(piece.isEmpty() ? EncryptText(odbc) : CredentialCipher(piece).encrypt(odbc));
        ASSERT_TRUE(rs.Update().ok());
        ASSERT_TRUE(ExportConnection(appSettings(), rs.m_ID, exportFile()).ok());
    }

    QByteArray m_savedOdbcIni;
};

TEST_P(ImportedTargetString, IsRefusedNamingItsKeyOrImported)
{
    const ImportedTarget& row = GetParam();
    // The placeholders are replaced before encryption; "<data>" is followed directly by a file
    // name, so dataFolder() ends in a separator.
    exportConnectionWith(QString(row.odbc).replace("<home>", m_home.path()).replace("<data>", dataFolder()), row.piece);
    // Snapshot taken before the import, to compare with after a refusal.
    const QStringList filesBefore = filesUnder(m_home.path());
    const Result<int> imported = importFile(exportFile());
    // Slot 0 means the import must succeed and add a second row beside the exported one.
    if (row.refusalSlot == 0) {
        EXPECT_TRUE(imported.ok()) << imported.error().toStdString();
        EXPECT_EQ(connections(), 2);
        return;
    }
    ASSERT_FALSE(imported.ok());
    // The expected prefix: KeyTwice gives "#1314 [Database]", UnknownDriverName gives "#1312
    // [DRIVER] [NoSuchName]", and TheConfigurationDatabase gives "#1381".
    QString named = QStringLiteral("#%1").arg(row.refusalSlot);
    if (*row.key)
        named += QStringLiteral(" [%1]").arg(QLatin1String(row.key));
    if (!row.value.isEmpty())
        named += QStringLiteral(" [%1]").arg(row.value);
    EXPECT_TRUE(imported.error().startsWith(named)) << imported.error().toStdString();
    EXPECT_TRUE(g_shown.isEmpty());  // the caller shows it
    EXPECT_EQ(connections(), 1);     // nothing stored
    EXPECT_EQ(filesUnder(m_home.path()), filesBefore);  // no trace file, no new database
}

const QString kSqlite = QStringLiteral("DRIVER={SQLite3};Database=/srv/orders.db;");
// NoCreat=1 with a database in the home folder, the base for cases that must stay within home.
const QString kSqliteAtHome = QStringLiteral("DRIVER={SQLite3};NoCreat=1;Database=<home>/orders.db;");
const QString kPostgres = QStringLiteral("Driver={PostgreSQL Unicode};Server=db.demo.example;Port=5432;Database=mail;"
                                         "Uid=importer;Pwd=secret;");
const QString kMariadb = QStringLiteral("Driver={MariaDB Unicode};Server=db.demo.example;Port=3306;Database=mail;"
                                        "User=importer;Password=secret;");
const QString kLibrary = QStringLiteral("/tmp/library.so");

// KeyHiddenInBraces puts LoadExt inside a braced PWD value and still expects LoadExt to be named.
// KeyTwice and DriverTwiceInAnotherCase repeat a key and expect 1314 naming the repeat as written.
// NoString and UndecryptableString expect the import to succeed.
INSTANTIATE_TEST_SUITE_P(
    Strings, ImportedTargetString,
    ::testing::Values(
        ImportedTarget{"DriverPath", "DRIVER=" + kLibrary + ";Database=/srv/orders.db", 1312, "DRIVER"},
        ImportedTarget{"BracedPathOfAnInstalledDriver", "DRIVER={/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so}", 1312, "DRIVER"},
        ImportedTarget{"UnknownDriverName", "DRIVER={NoSuchName};Database=/srv/orders.db", 1312, "DRIVER", {}, "NoSuchName"},
        ImportedTarget{"InstalledDriverWithoutAKeyList", "DRIVER={SQLite};Database=<home>/orders.db", 1330, "DRIVER", {}, "SQLite"},
        ImportedTarget{"FileDsn", "FILEDSN=/tmp/orders.dsn", 1313, "FILEDSN"},
        ImportedTarget{"SaveFile", kSqlite + "SAVEFILE=/tmp/saved.dsn", 1313, "SAVEFILE"},
        ImportedTarget{"LoadExt", kSqlite + "LoadExt=" + kLibrary, 1313, "LoadExt"},
        ImportedTarget{"DriverManagerAttribute", kSqlite + "DMConnAttr=[106]=" + kLibrary, 1313, "DMConnAttr"},
        ImportedTarget{"KeyHiddenInBraces", kSqlite + "PWD={x;LoadExt=" + kLibrary + "}", 1313, "LoadExt"},
        ImportedTarget{"KeyTwice", kSqlite + "Database=/srv/other.db", 1314, "Database"},
        ImportedTarget{"KeyInAnotherCase", kSqlite + "loadext=" + kLibrary, 1313, "loadext"},
        ImportedTarget{"DriverTwiceInAnotherCase", kSqlite + "driver=" + kLibrary, 1314, "driver"},
        ImportedTarget{"Tracefile", kSqliteAtHome + "Tracefile=<home>/.bashrc", 1313, "Tracefile"},
        ImportedTarget{"TraceFileInAnotherCase", kSqliteAtHome + "TraceFile=<home>/.bashrc", 1313, "TraceFile"},
        ImportedTarget{"NoCreatZero", "DRIVER={SQLite3};NoCreat=0;Database=<home>/created.db", 1331, "NoCreat", {}, "0"},
        ImportedTarget{"PostgresDebug", kPostgres + "Debug=1", 1313, "Debug"},
        ImportedTarget{"PostgresCommLog", kPostgres + "CommLog=1", 1313, "CommLog"},
        ImportedTarget{"PostgresConnSettings", kPostgres + "ConnSettings=DELETE FROM orders", 1313, "ConnSettings"},
        ImportedTarget{"MariadbInitStmt", kMariadb + "INITSTMT=DELETE FROM orders", 1313, "INITSTMT"},
        ImportedTarget{"UnlistedDataSource", "DSN=orders;UID=importer;PWD=secret", 1329, "DSN", {}, "orders"},
        ImportedTarget{"DatabaseThroughADataSource", "DSN=" + kDataSource + ";Database=<home>/created.db", 1313, "Database"},
        ImportedTarget{"TracefileThroughADataSource", "DSN=" + kDataSource + ";Tracefile=<home>/.bashrc", 1313, "Tracefile"},
        ImportedTarget{"TheConfigurationDatabase", "DRIVER={SQLite3};NoCreat=1;Database=<data>tavrolin.db", 1381, ""},
        ImportedTarget{"TheConfigurationDatabasesShm", "DRIVER={SQLite3};NoCreat=1;Database=<data>tavrolin.db-shm", 1381, ""},
        ImportedTarget{"TheConfigurationDatabaseByAnotherPath", "DRIVER={SQLite3};Database=<data>./tavrolin.db-wal", 1381, ""},
        ImportedTarget{"SqliteFile", kSqliteAtHome + "Timeout=5000;StepAPI=1", 0, ""},
        ImportedTarget{"InstalledDriverInAnotherCase", "Driver={sqlite3};Database=/srv/orders.db", 0, ""},
        ImportedTarget{"PostgresServerWithTls", kPostgres + "SSLmode=verify-full", 0, ""},
        ImportedTarget{"MariadbServerWithTls", kMariadb + "SslVerify=1;SslCa=/etc/ssl/certs/ca.pem", 0, ""},
        ImportedTarget{"ListedDataSource", "DSN=" + kDataSource + ";UID=importer;PWD=secret", 0, ""},
        ImportedTarget{"NoString", "", 0, ""},
        ImportedTarget{"UndecryptableString", "DRIVER=" + kLibrary, 0, "", "another installation's piece"}),
    [](const ::testing::TestParamInfo<ImportedTarget>& info) { return std::string(info.param.name); });

}  // namespace
