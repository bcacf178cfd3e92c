// The target dialog on real targets: the masked string, the SQLite file choice driven by a typed path,
// our own picker over a data source of a private odbc.ini, the Excel choice without a driver, the brace
// check, and Test off the GUI thread against SQLite and the private PostgreSQL.
#include "PageTestMain.h"

#include "app/AppSettings.h"
#include "base/LanguageTexts.h"
#include "startup/LoadSettings.h"
#include "store/ConfigDatabase.h"
#include "support/LoopbackPorts.h"
#include "support/PostgresServer.h"
#include "support/SqlProbe.h"
#include "support/TempHome.h"
#include "support/TestLanguageFile.h"
#include "ui/EditConExcelInfo.h"
#include "ui/EditConnectionODBC.h"
#include "ui/OdbcSourcePicker.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTimer>

#include <memory>

namespace {

// Every message box the dialog asked for: "text|caption".
struct Messages
{
    // Each entry is "text|caption", text first; a failed Test's entry ends with "|" and text 240.
    QStringList shown;
    void attach(EditConnectionODBC& dialog)
    {
        // Replaces the dialog's message hook, so nothing appears on screen; the lambda holds a
        // pointer to this Messages.
        dialog.showMessage = [this](const QString& text, const QString& caption, MessageIcon) {
            shown << text + "|" + caption;
        };
    }
};

// Types the path into the chooser's name field and presses Open, as a user would.
int typePath(QDialog& dialog, const QString& path)
{
    // runDialog receives every sub-dialog the page opens; anything that is not a file dialog
    // counts as rejected.
    auto* chooser = qobject_cast<QFileDialog*>(&dialog);
    if (chooser == nullptr)
        return QDialog::Rejected;
    chooser->show();
    // fileNameEdit is the object name of the name field in Qt's widget-based file dialog; if it or
    // the Open button is missing, the choice counts as rejected.
    auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* buttons = chooser->findChild<QDialogButtonBox*>();
    if (name == nullptr || buttons == nullptr || buttons->button(QDialogButtonBox::Open) == nullptr)
        return QDialog::Rejected;
    name->setText(path);
    buttons->button(QDialogButtonBox::Open)->click();
    // Accepted when Open took the typed path.
    return chooser->result();
}

QString text(int slot)
{
    return testLanguageText(slot);
}

}  // namespace

class EditConnectionOdbcTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void passwordsStayMaskedUntilTheStringIsEdited();
    void sqliteFileChoiceBuildsAStringThatOpens_data();
    void sqliteFileChoiceBuildsAStringThatOpens();
    void aTypedStringToAMissingFileFailsAndCreatesNothing();
    void aFileThatIsNoDatabaseFailsWithTheDriversWords();
    void anUnclosedBraceIsRefusedAndNothingIsTaken();
    void pickerListsTheDataSourceAndTheInstalledDrivers();
    void aDataSourceThatDoesNotExistGivesTheDriverManagersError();
    void excelChoiceSaysThatNoDriverIsInstalled();
    void testOnPostgresGivesTheOutcomeWhileTheWindowRuns_data();
    void testOnPostgresGivesTheOutcomeWhileTheWindowRuns();
    void excelHintReportsDontShowAgainOnlyAfterOk();

private:
    // Clicks Test and counts the GUI thread's timer ticks meanwhile.
    int clickTestCountingTicks(EditConnectionODBC& dialog);

    std::unique_ptr<TempHome> m_home;
    // Lives for the whole test case: it holds the odbc.ini and the database its data source names.
    QTemporaryDir m_odbcIni;
    // Started by the first PostgreSQL row and kept for the remaining rows.
    std::unique_ptr<PostgresServer> m_postgres;
};

void EditConnectionOdbcTest::initTestCase()
{
    // A user data source of our own, in a private odbc.ini the driver manager reads through ODBCINI.
    const QString database = m_odbcIni.filePath("picked.db");
    // The data source must name a database that really holds a table, so that Test on it later
    // succeeds.
    QVERIFY(SqlProbe::execute(SqlProbe::sqliteConnectString(database), "CREATE TABLE t (a INTEGER)").ok());
    QFile ini(m_odbcIni.filePath("odbc.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[TavrolinPickerSource]\nDriver=SQLite3\n"
                             "Database=%1\n")
                  .arg(database)
                  .toUtf8());
    ini.close();
    // ODBCINI points the driver manager at this file for every test that follows.
    qputenv("ODBCINI", ini.fileName().toUtf8());
}

void EditConnectionOdbcTest::init()
{
    m_home = std::make_unique<TempHome>();
    QVERIFY(writeTestLanguageFile(m_home->resDir() + "/english.lang"));
    appSettings().reset();
    // LoadSettings must give an empty value for the fresh home.
    QVERIFY(!LoadSettings(appSettings()).has_value());
}

void EditConnectionOdbcTest::cleanup()
{
    configDatabase().close();
    languageTexts().clear();
    appSettings().reset();
    m_home.reset();
}

int EditConnectionOdbcTest::clickTestCountingTicks(EditConnectionODBC& dialog)
{
    int ticks = 0;
    QTimer timer;
    connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    // Ticks are counted only while the GUI thread runs its event loop: if the click blocked that
    // thread until Test was done, the count stays 0; a 300 ms wait inside a running loop gives
    // about six ticks.
    timer.start(50);
    dialog.testButton()->click();
    return ticks;
}

void EditConnectionOdbcTest::passwordsStayMaskedUntilTheStringIsEdited()
{
    // The password is braced because it holds a semicolon, and the mask has to hide it whole.
    const QString stored = "Driver={PostgreSQL Unicode};Server=db;PWD={se;cret};UID=anna";
    EditConnectionODBC dialog(stored);
    QVERIFY(dialog.stringEdit()->isReadOnly());
    QVERIFY(!dialog.stringEdit()->toPlainText().contains("se;cret"));
    QVERIFY(dialog.stringEdit()->toPlainText().contains("****"));
    // Only the shown text is masked; connectString gives the stored string unchanged.
    QCOMPARE(dialog.connectString(), stored);

    // The box turns editing on and shows the real string; turning it off masks again but keeps the
    // edit.
    dialog.editBox()->click();
    QVERIFY(!dialog.stringEdit()->isReadOnly());
    QCOMPARE(dialog.stringEdit()->toPlainText(), stored);
    dialog.stringEdit()->setPlainText(stored + ";Port=5433");
    dialog.editBox()->click();
    QVERIFY(dialog.stringEdit()->toPlainText().contains("****"));
    QCOMPARE(dialog.connectString(), stored + ";Port=5433");
    dialog.okButton()->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.connectString(), stored + ";Port=5433");
}

void EditConnectionOdbcTest::sqliteFileChoiceBuildsAStringThatOpens_data()
{
    QTest::addColumn<QString>("file");
    // The rows use blanks, non-ASCII letters, a closing brace and a semicolon, each of which the
    // built string must quote for the driver to read the whole path.
    QTest::newRow("plain") << "orders.db";
    QTest::newRow("blanks") << "my orders/all orders.db";
    QTest::newRow("umlauts") << QString::fromUtf8("Jörg/Übersicht.db");
    QTest::newRow("closing brace") << "a}b/orders}.db";
    QTest::newRow("semicolon") << "a;b/orders;x.db";
}

void EditConnectionOdbcTest::sqliteFileChoiceBuildsAStringThatOpens()
{
    QFETCH(QString, file);
    const QString path = m_home->path() + "/targets/" + file;
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    // The database is made under a plain name and then moved, so making it does not depend on how
    // these names are quoted.
    QVERIFY(SqlProbe::execute(SqlProbe::sqliteConnectString(m_home->path() + "/made.db"), "CREATE TABLE t (a INTEGER)").ok());
    QVERIFY(QFile::rename(m_home->path() + "/made.db", path));
    EditConnectionODBC dialog("");
    Messages messages;
    messages.attach(dialog);
    dialog.runDialog = [&path](QDialog& chooser) { return typePath(chooser, path); };
    dialog.OnLink(QUrl("http://tavrolin.invalid/access"));
    QVERIFY(dialog.connectString().contains("NoCreat=1"));
    // Both the option and its place before Database= are checked, not only its presence.
    QVERIFY(dialog.connectString().indexOf("NoCreat=1") < dialog.connectString().indexOf("Database="));
    clickTestCountingTicks(dialog);
    // Success is exactly one message, text 241 with caption 242.
    QCOMPARE(messages.shown, QStringList({text(241) + "|" + text(242)}));
}

void EditConnectionOdbcTest::aTypedStringToAMissingFileFailsAndCreatesNothing()
{
    const QString folder = m_home->path() + "/typed";
    QVERIFY(QDir().mkpath(folder));
    EditConnectionODBC dialog("");
    Messages messages;
    messages.attach(dialog);
    dialog.editBox()->click();
    // Unbraced, the semicolon ends the value: the driver is asked for .../typed/a, and b.db is
    // left as a key of its own.
    dialog.stringEdit()->setPlainText("DRIVER={SQLite3};Database=" + folder + "/a;b.db");
    clickTestCountingTicks(dialog);
    QCOMPARE(messages.shown.size(), 1);
    QVERIFY(messages.shown[0].endsWith("|" + text(240)));
    // Neither a nor a;b.db was made in the folder.
    QVERIFY(QDir(folder).isEmpty());
}

// The driver opens any file; Test reads the table list, so a text file is no reachable target.
void EditConnectionOdbcTest::aFileThatIsNoDatabaseFailsWithTheDriversWords()
{
    const QString path = m_home->path() + "/notes.txt";
    QFile notes(path);
    QVERIFY(notes.open(QIODevice::WriteOnly));
    QVERIFY(notes.write("Order 42: two boxes of nails, delivered on Monday.\n") > 0);
    notes.close();
    EditConnectionODBC dialog("");
    Messages messages;
    messages.attach(dialog);
    dialog.runDialog = [&path](QDialog& chooser) { return typePath(chooser, path); };
    dialog.OnLink(QUrl("http://tavrolin.invalid/access"));
    clickTestCountingTicks(dialog);
    QCOMPARE(messages.shown.size(), 1);
    QVERIFY2(messages.shown[0].endsWith("|" + text(240)), qPrintable(messages.shown[0]));
    // These words come from the driver's own error text.
    QVERIFY2(messages.shown[0].contains("not a database"), qPrintable(messages.shown[0]));
}

void EditConnectionOdbcTest::anUnclosedBraceIsRefusedAndNothingIsTaken()
{
    EditConnectionODBC dialog("DSN=orders");
    Messages messages;
    messages.attach(dialog);
    dialog.editBox()->click();
    // The brace after DRIVER= is never closed.
    dialog.stringEdit()->setPlainText("DRIVER={SQLite3;Database=/tmp/x.db");
    dialog.testButton()->click();
    dialog.okButton()->click();
    // Test and OK each refuse the string with the same message, text 1350 with caption 230.
    QCOMPARE(messages.shown, QStringList({text(1350) + "|" + text(230), text(1350) + "|" + text(230)}));
    QVERIFY(dialog.result() != QDialog::Accepted);
}

void EditConnectionOdbcTest::pickerListsTheDataSourceAndTheInstalledDrivers()
{
    EditConnectionODBC dialog("");
    Messages messages;
    messages.attach(dialog);
    QStringList sources;
    QStringList drivers;
    dialog.runDialog = [&](QDialog& shown) {
        auto* picker = qobject_cast<OdbcSourcePicker*>(&shown);
        if (picker == nullptr)
            return int(QDialog::Rejected);
        for (int row = 0; row < picker->sourceList()->count(); ++row)
            sources << picker->sourceList()->item(row)->text();
        for (int row = 0; row < picker->driverList()->count(); ++row)
            drivers << picker->driverList()->item(row)->text();
        const auto found = picker->sourceList()->findItems("TavrolinPickerSource", Qt::MatchStartsWith);
        // OK must stay disabled until a source is selected; otherwise the picker is rejected and
        // the later checks fail.
        if (found.isEmpty() || picker->okButton()->isEnabled())
            return int(QDialog::Rejected);
        found.constFirst()->setSelected(true);
        picker->okButton()->click();
        return picker->result();
    };
    dialog.OnLink(QUrl("http://tavrolin.invalid/odbc"));
    // Sources are listed as name, " - ", then driver.
    QVERIFY2(sources.contains("TavrolinPickerSource - SQLite3"), qPrintable(sources.join(", ")));
    // Both drivers must be installed on the machine that runs the test.
    QVERIFY2(drivers.contains("SQLite3") && drivers.contains("PostgreSQL Unicode"), qPrintable(drivers.join(", ")));
    // Picking a data source turns the whole string into DSN= and its name.
    QCOMPARE(dialog.connectString(), QStringLiteral("DSN=TavrolinPickerSource"));
    clickTestCountingTicks(dialog);
    QCOMPARE(messages.shown, QStringList({text(241) + "|" + text(242)}));
}

void EditConnectionOdbcTest::aDataSourceThatDoesNotExistGivesTheDriverManagersError()
{
    EditConnectionODBC dialog("DSN=NoSuchTavrolinSource");
    Messages messages;
    messages.attach(dialog);
    clickTestCountingTicks(dialog);
    QCOMPARE(messages.shown.size(), 1);
    // IM002 is the ODBC state for a data source not found; the message may carry either it or the
    // words.
    QVERIFY2(messages.shown[0].contains("IM002") || messages.shown[0].contains("not found"), qPrintable(messages.shown[0]));
    QVERIFY(messages.shown[0].endsWith("|" + text(240)));
}

void EditConnectionOdbcTest::excelChoiceSaysThatNoDriverIsInstalled()
{
    EditConnectionODBC dialog("DSN=orders");
    Messages messages;
    messages.attach(dialog);
    int choosers = 0;
    dialog.runDialog = [&choosers](QDialog&) {
        ++choosers;
        return int(QDialog::Rejected);
    };
    dialog.OnLink(QUrl("http://tavrolin.invalid/excel"));
    // The Excel link reports the missing driver (text 1340, caption 230) without opening a chooser
    // and leaves the string as it was.
    QCOMPARE(messages.shown, QStringList({text(1340) + "|" + text(230)}));
    QCOMPARE(choosers, 0);
    QCOMPARE(dialog.connectString(), QStringLiteral("DSN=orders"));
    // Same path but https: links of any other scheme open nothing.
    dialog.OnLink(QUrl("https://tavrolin.invalid/access"));
    QVERIFY2(choosers == 0, "only the page's own links");
}

void EditConnectionOdbcTest::testOnPostgresGivesTheOutcomeWhileTheWindowRuns_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("reachable") << "reachable";
    QTest::newRow("wrong password") << "wrong password";
    QTest::newRow("closed port") << "closed port";
    QTest::newRow("listener that never answers") << "silent";
}

void EditConnectionOdbcTest::testOnPostgresGivesTheOutcomeWhileTheWindowRuns()
{
    QFETCH(QString, kind);
    if (!m_postgres) {
        m_postgres = std::make_unique<PostgresServer>();
        QVERIFY2(m_postgres->start(), qPrintable(m_postgres->error()));
    }
    QString connect = m_postgres->odbcConnectString();
    // Declared outside the branch so it keeps listening through the click.
    QTcpServer silent;
    if (kind == "wrong password")
        connect.replace("Pwd=" + m_postgres->password(), "Pwd=wrong");
    else if (kind == "closed port")
        connect.replace(QString("Port=%1").arg(m_postgres->port()), QString("Port=%1").arg(freeLoopbackPort()));
    else if (kind == "silent") {
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        // Only the port changes; host, user and password stay those of the running server.
        connect.replace(QString("Port=%1").arg(m_postgres->port()), QString("Port=%1").arg(silent.serverPort()));
    }
    EditConnectionODBC dialog(connect);
    Messages messages;
    messages.attach(dialog);
    const int ticks = clickTestCountingTicks(dialog);
    QCOMPARE(messages.shown.size(), 1);
    if (kind == "reachable") {
        QCOMPARE(messages.shown[0], text(241) + "|" + text(242));
        return;
    }
    QVERIFY(messages.shown[0].endsWith("|" + text(240)));
    // Longer than the caption and separator alone, so the driver's text is in the message.
    QVERIFY2(messages.shown[0].size() > text(240).size() + 1, "the driver's own words");
    QVERIFY2(!messages.shown[0].contains("Pwd=wrong"), "no password in the error");
    // Only the silent listener keeps Test waiting long enough for ticks to be counted.
    if (kind == "silent")
        QVERIFY2(ticks > 0, "the window's timers ran while the test waited");
}

void EditConnectionOdbcTest::excelHintReportsDontShowAgainOnlyAfterOk()
{
    EditConExcelInfo hint(ExcelHintForm::Second);
    QCOMPARE(hint.windowTitle(), text(509));
    hint.dontShowAgainBox()->setChecked(true);
    // Rejecting ignores the checked box; only accept reports it.
    hint.reject();
    QVERIFY(!hint.dontShowAgain());
    hint.accept();
    QVERIFY(hint.dontShowAgain());
}

TAVROLIN_PAGE_QTEST_MAIN(EditConnectionOdbcTest)
#include "edit_connection_odbc_test.moc"
