// The table dialog on real SQLite files and the private PostgreSQL: the list in catalogue order, the
// exact table preselected, the columns with their descriptions, the merged field map, and OK held back
// while the target cannot be read.
#include "PageTestMain.h"

#include "app/AppSettings.h"
#include "base/LanguageTexts.h"
#include "engine/FieldMap.h"
#include "startup/LoadSettings.h"
#include "store/ConfigDatabase.h"
#include "support/PostgresServer.h"
#include "support/SqlProbe.h"
#include "support/TempHome.h"
#include "support/TestLanguageFile.h"
#include "ui/EditConnectionTable.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include <memory>

namespace {

QString text(int slot)
{
    return testLanguageText(slot);
}

QString sqliteTarget(const QString& path)
{
    // NoCreat=1 makes opening a missing file fail instead of creating it; the reload test checks
    // that no file appears.
    return SqliteFileConnectString(QStringLiteral("SQLite3"), path, QStringLiteral("NoCreat=1"));
}

QStringList comboEntries(const QComboBox& box)
{
    QStringList entries;
    for (int i = 0; i < box.count(); ++i)
        entries << box.itemText(i);
    return entries;
}

// The stored map of a connection whose table had the column "note" with a start marker of the user's.
QString storedWithRuleFor(const QString& column)
{
    // Type, size and nullability are set by hand; AppendColumn makes field 0, whose rule then gets
    // a start marker and a default value.
    FieldMap map(FieldLocale::of(false));
    FieldColumn note;
    note.name = column;
    note.sqlType = 12;
    note.precision = 40;
    note.nullable = 1;
    map.AppendColumn(note);
    map.m_fields[0].rule.startMarker = QStringLiteral("Note:");
    map.m_fields[0].rule.defaultValue = QStringLiteral("none");
    // The saved string is what the dialog receives as its stored map.
    return map.Save();
}

}  // namespace

class EditConnectionTableTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void listsTablesInCatalogueOrderAndSelectsTheExactName();
    void columnsShowTheirDescriptionsAndTheAutoIncrementColumn();
    void mergedMapKeepsTheUsersRuleAndGivesDefaultsToANewColumn();
    void okIsHeldBackAfterTheTargetWentAway();
    void anUnreadableTargetHoldsOkBackWithTheDriversText();
    void okWaitsForATableToBeChosen();
    void aSingleTableIsChosenAtOnce_data();
    void aSingleTableIsChosenAtOnce();
    void aTargetWithoutTablesAcceptsOkWithAnEmptyTable();
    void infoButtonOnlyForExcelStrings();
    void postgresTablesAndColumnsAreRead();

private:
    QString makeTarget(const QStringList& statements);

    std::unique_ptr<TempHome> m_home;
    QString m_path;
};

void EditConnectionTableTest::init()
{
    m_home = std::make_unique<TempHome>();
    QVERIFY(writeTestLanguageFile(m_home->resDir() + "/english.lang"));
    appSettings().reset();
    QVERIFY(!LoadSettings(appSettings()).has_value());
}

void EditConnectionTableTest::cleanup()
{
    configDatabase().close();
    languageTexts().clear();
    appSettings().reset();
    m_home.reset();
}

QString EditConnectionTableTest::makeTarget(const QStringList& statements)
{
    // Every target in a test is this one file; m_path is kept for tests that later change or
    // remove it.
    m_path = m_home->path() + "/target.db";
    for (const QString& sql : statements) {
        // Stops with an empty string at the first failing statement.
        if (!SqlProbe::execute(SqlProbe::sqliteConnectString(m_path), sql).ok())
            return {};
    }
    if (statements.isEmpty() && !SqlProbe::execute(SqlProbe::sqliteConnectString(m_path), "PRAGMA user_version = 1").ok())
        return {};
    return sqliteTarget(m_path);
}

void EditConnectionTableTest::listsTablesInCatalogueOrderAndSelectsTheExactName()
{
    const QString target = makeTarget({"CREATE TABLE Orders (id INTEGER)", "CREATE TABLE Order_lines (id INTEGER)",
                                       "CREATE VIEW big AS SELECT * FROM Orders", "CREATE TABLE \"Order\" (n INTEGER)"});
    EditConnectionTable dialog(target, "Order", {}, FieldLocale::of(false));
    dialog.FillTableList();
    // The view is listed too, in creation order, not sorted.
    QCOMPARE(comboEntries(*dialog.tableBox()), QStringList({"Orders", "Order_lines", "big", "Order"}));
    // The stored "Order" picks the table of that exact name, not the first one starting with it.
    QCOMPARE(dialog.tableBox()->currentText(), QStringLiteral("Order"));
    QCOMPARE(dialog.choice().table, QStringLiteral("Order"));
    QCOMPARE(dialog.columnList()->topLevelItemCount(), 1);
    QVERIFY(dialog.okButton()->isEnabled());

    EditConnectionTable prefix(target, "order_", {}, FieldLocale::of(false));
    prefix.FillTableList();
    // With no exact match, the stored "order_" picks Order_lines although its case differs.
    QCOMPARE(prefix.choice().table, QStringLiteral("Order_lines"));
}

void EditConnectionTableTest::columnsShowTheirDescriptionsAndTheAutoIncrementColumn()
{
    const QString target = makeTarget({"CREATE TABLE Orders (id INTEGER PRIMARY KEY AUTOINCREMENT, total REAL NOT NULL, "
                                       "note VARCHAR(40))"});
    EditConnectionTable dialog(target, "Orders", {}, FieldLocale::of(false));
    dialog.FillTableList();
    QTreeWidget& columns = *dialog.columnList();
    QCOMPARE(columns.topLevelItemCount(), 3);
    QCOMPARE(columns.topLevelItem(0)->text(0), QStringLiteral("id"));
    // Column 1 of the autoincrement id holds text 264; the note row holds text 256 in column 2 and
    // something other than text 264 in column 1.
    QCOMPARE(columns.topLevelItem(0)->text(1), text(264));
    QCOMPARE(columns.topLevelItem(2)->text(2), text(256));
    QVERIFY(columns.topLevelItem(2)->text(1) != text(264));
}

void EditConnectionTableTest::mergedMapKeepsTheUsersRuleAndGivesDefaultsToANewColumn()
{
    const QString target = makeTarget({"CREATE TABLE Orders (note VARCHAR(40), number INTEGER)"});
    // The stored map has a rule for note only; number is new in the target.
    EditConnectionTable dialog(target, "Orders", storedWithRuleFor("note"), FieldLocale::of(false));
    dialog.FillTableList();
    dialog.okButton()->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    FieldMap merged(FieldLocale::of(false));
    merged.Load(dialog.choice().fields);
    QCOMPARE(merged.fieldCount(), 2);
    QCOMPARE(merged.m_fields[0].column.name, QStringLiteral("note"));
    QCOMPARE(merged.m_fields[0].rule.startMarker, QStringLiteral("Note:"));
    QCOMPARE(merged.m_fields[0].rule.defaultValue, QStringLiteral("none"));
    QCOMPARE(merged.m_fields[1].column.name, QStringLiteral("number"));
    QVERIFY(merged.m_fields[1].rule.startMarker.isEmpty());
    // A new column gets an empty start marker and [ENDOFLINE] as its end marker.
    QCOMPARE(merged.m_fields[1].rule.endMarker, QStringLiteral("[ENDOFLINE]"));
}

void EditConnectionTableTest::okIsHeldBackAfterTheTargetWentAway()
{
    const QString target = makeTarget({"CREATE TABLE Orders (id INTEGER)"});
    EditConnectionTable dialog(target, "Orders", {}, FieldLocale::of(false));
    dialog.FillTableList();
    QVERIFY(dialog.okButton()->isEnabled());
    // The file goes away after the list was filled, so only the reload sees it missing.
    QVERIFY(QFile::remove(m_path));
    dialog.reloadButton()->click();
    QVERIFY(!dialog.okButton()->isEnabled());
    // The label holds text 1349, a newline, then the driver's own text.
    QVERIFY(dialog.problemLabel()->text().startsWith(text(1349) + "\n"));
    QVERIFY(dialog.problemLabel()->text().size() > text(1349).size() + 1);
    QVERIFY2(!QFile::exists(m_path), "the reload made no new file");
}

void EditConnectionTableTest::anUnreadableTargetHoldsOkBackWithTheDriversText()
{
    // The file does not exist, and NoCreat=1 keeps it from being made.
    EditConnectionTable dialog(sqliteTarget(m_home->path() + "/none.db"), "Orders", {}, FieldLocale::of(false));
    dialog.FillTableList();
    QCOMPARE(dialog.tableBox()->count(), 0);
    QVERIFY(!dialog.okButton()->isEnabled());
    QVERIFY(dialog.problemLabel()->text().startsWith(text(1348) + "\n"));
    EditConnectionTable missingTable(makeTarget({"CREATE TABLE Orders (id INTEGER)"}), "Orders", {}, FieldLocale::of(false));
    missingTable.FillTableList();
    // The stored table is swapped for another behind the dialog before the reload.
    QVERIFY(SqlProbe::execute(SqlProbe::sqliteConnectString(m_path), "DROP TABLE Orders").ok());
    QVERIFY(SqlProbe::execute(SqlProbe::sqliteConnectString(m_path), "CREATE TABLE Other (id INTEGER)").ok());
    missingTable.reloadButton()->click();
    QVERIFY(!missingTable.okButton()->isEnabled());
}

// A stored table the target no longer has, among several: OK waits for the user's choice.
void EditConnectionTableTest::okWaitsForATableToBeChosen()
{
    EditConnectionTable dialog(makeTarget({"CREATE TABLE Orders (id INTEGER)", "CREATE TABLE Returns (id INTEGER)"}),
                               "Gone", "stale", FieldLocale::of(false));
    dialog.FillTableList();
    // With two tables and the stored one gone, nothing is chosen.
    QCOMPARE(dialog.tableBox()->currentIndex(), -1);
    QVERIFY(!dialog.okButton()->isEnabled());
    dialog.tableBox()->setCurrentIndex(dialog.tableBox()->findText("Orders"));
    // The change handler is called directly after the index is set.
    dialog.OnCbnSelchangeTable();
    QVERIFY(dialog.okButton()->isEnabled());
    QCOMPARE(dialog.choice().table, QStringLiteral("Orders"));
}

// A target with one table shows it chosen, with its columns, and OK takes it at once.
void EditConnectionTableTest::aSingleTableIsChosenAtOnce_data()
{
    QTest::addColumn<QString>("stored");
    QTest::newRow("no table stored") << "";
    QTest::newRow("a table that is gone") << "Gone";
}

void EditConnectionTableTest::aSingleTableIsChosenAtOnce()
{
    QFETCH(QString, stored);
    // With one table, whatever was stored, that table is chosen and its two columns are read.
    EditConnectionTable dialog(makeTarget({"CREATE TABLE Orders (id INTEGER, name TEXT)"}), stored, "",
                               FieldLocale::of(false));
    dialog.FillTableList();
    QCOMPARE(dialog.tableBox()->currentText(), QStringLiteral("Orders"));
    QVERIFY(dialog.okButton()->isEnabled());
    dialog.okButton()->click();
    QCOMPARE(dialog.choice().table, QStringLiteral("Orders"));
    FieldMap map(FieldLocale::of(false));
    map.Load(dialog.choice().fields);
    QCOMPARE(map.fieldCount(), 2);
}

void EditConnectionTableTest::aTargetWithoutTablesAcceptsOkWithAnEmptyTable()
{
    EditConnectionTable dialog(makeTarget({}), "Orders", "stale", FieldLocale::of(false));
    dialog.FillTableList();
    QCOMPARE(dialog.tableBox()->count(), 0);
    // A target with no tables is not an error: OK stays enabled, with text 1351 as the notice.
    QVERIFY(dialog.okButton()->isEnabled());
    QCOMPARE(dialog.problemLabel()->text(), text(1351));
    dialog.okButton()->click();
    // The choice is an empty table name and a map with no fields.
    QCOMPARE(dialog.choice().table, QString());
    FieldMap map(FieldLocale::of(false));
    map.Load(dialog.choice().fields);
    QCOMPARE(map.fieldCount(), 0);
}

void EditConnectionTableTest::infoButtonOnlyForExcelStrings()
{
    // The exact driver name shows the info button; the capitalised name leaves it hidden.
    EditConnectionTable excel("DRIVER={Microsoft Excel Driver (*.xls, *.xlsx)};DBQ=/d/b.xlsx", {}, {}, FieldLocale::of(false));
    EditConnectionTable capitals("DRIVER={EXCEL (*.XLS)};DBQ=/d/b.xls", {}, {}, FieldLocale::of(false));
    QVERIFY(!excel.infoButton()->isHidden());
    QVERIFY(capitals.infoButton()->isHidden());
}

void EditConnectionTableTest::postgresTablesAndColumnsAreRead()
{
    PostgresServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    // Quoted names keep their capitals, so Order and Orders are two separate tables.
    QVERIFY(SqlProbe::execute(server.odbcConnectString(), "CREATE TABLE \"Orders\" (id SERIAL PRIMARY KEY, note TEXT)").ok());
    QVERIFY(SqlProbe::execute(server.odbcConnectString(), "CREATE TABLE \"Order\" (n INTEGER)").ok());
    EditConnectionTable dialog(server.odbcConnectString(), "Order", {}, FieldLocale::of(false));
    dialog.FillTableList();
    // If the check fails, the problem label's text is printed.
    QVERIFY2(comboEntries(*dialog.tableBox()).contains("Orders"), qPrintable(dialog.problemLabel()->text()));
    QCOMPARE(dialog.choice().table, QStringLiteral("Order"));
    QCOMPARE(dialog.columnList()->topLevelItemCount(), 1);
    QVERIFY(dialog.okButton()->isEnabled());
}

TAVROLIN_PAGE_QTEST_MAIN(EditConnectionTableTest)
#include "edit_connection_table_test.moc"
