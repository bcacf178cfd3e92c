// A new user's first import through the window, on a real X server, with nothing but loopback: the test
// process enters a network namespace of its own before anything else, so no look-up leaves the machine.

#include "app/AppSettings.h"
#include "base/LanguageTexts.h"
#include "base/MessageBox.h"
#include "base/UrlOpener.h"
#include "engine/RunControl.h"
#include "mail/GMimeInit.h"
#include "startup/LoadSettings.h"
#include "store/ConfigDatabase.h"
#include "store/ConnectionFields.h"
#include "store/ConnectionRecords.h"
#include "support/DovecotServer.h"
#include "support/PrivateNetwork.h"
#include "support/ScheduledImport.h"
#include "support/SqlProbe.h"
#include "support/TempHome.h"
#include "support/XvfbServer.h"
#include "tools/ConfigSeed.h"
#include "ui/CStaticMenu.h"
#include "ui/CTavrolinDlg.h"
#include "ui/CreateConnection.h"
#include "ui/DesktopShell.h"
#include "ui/DetectIncomingMailServer.h"
#include "ui/EditAccount.h"
#include "ui/EditConnectionAccount.h"
#include "ui/EditConnectionODBC.h"
#include "ui/EditConnectionTable.h"
#include "ui/EditFields.h"
#include "ui/FileChooser.h"
#include "ui/PageSchemeHandler.h"
#include "ui/PageView.h"
#include "ui/PrimaryScreenFonts.h"
#include "ui/SampleResultDialog.h"
#include "ui/SystemTrayIcon.h"
#include "ui/WidgetMessageBox.h"
#include "DialogScript.h"
#include "PageProbe.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include <cstdio>
#include <memory>

namespace {

// The account's address, typed into detection and then expected to reappear in every later dialog
// and page.
const QString kAddress = QStringLiteral("orders@shop.example");
// Password of the mail server user made in init, typed again into the account dialog.
const QString kPassword = QStringLiteral("journey-pw");

// Order N was sent N - 1000 minutes after nine.
QByteArray orderMessage(int number, const QByteArray& customer)
{
    const QByteArray n = QByteArray::number(number);
    // Order 1003 gets minute "03", so it is dated 09:03; the two-digit padding fits numbers from
    // 1000 to 1059.
    const QByteArray minute = QByteArray::number(number - 1000).rightJustified(2, '0');
    return "From: shop@webshop.example\r\nTo: orders@shop.example\r\nDate: Mon, 14 Dec 2026 09:" + minute
           + ":00 +0000\r\nSubject: Order " + n + "\r\nMessage-ID: <journey-" + n
           + "@webshop.example>\r\n\r\nThank you for your order.\r\n\r\nOrder number: " + n + "\r\nCustomer: " + customer
           + "\r\nTotal: 59.70 EUR\r\n";
}

// Newer than every order, and not one the connection imports.
QByteArray newsletter()
{
    // Dated 09:30, later than every order, and its subject lacks "Order", which the subject filter
    // set in the wizard requires.
    return "From: news@webshop.example\r\nTo: orders@shop.example\r\nDate: Mon, 14 Dec 2026 09:30:00 +0000\r\n"
           "Subject: Our spring newsletter\r\n"
           "Message-ID: <journey-news@webshop.example>\r\n\r\nNew in the shop.\r\n";
}

// The menu button with that caption.
CStaticMenu* menuButton(CTavrolinDlg& window, int captionSlot)
{
    // The first menu button whose caption equals that slot's text; null when there is none.
    for (CStaticMenu* button : window.findChildren<CStaticMenu*>())
        if (button->text() == lang(captionSlot))
            return button;
    return nullptr;
}

// Clicks a link of the page shown where a user sees it, once the page stands still: loaded, with every
// picture and font, which move what follows them, in place. False when the page has no such link.
bool clickPageLink(PageView* view, const QString& addressEnd)
{
    // The script is evaluated in the page on every poll, so the link's position is taken only once
    // the page has settled.
    const QString settled = QStringLiteral(
        "document.readyState === 'complete' && document.fonts.status === 'loaded'"
        " && Array.from(document.images).every(i => i.complete)");
    QPoint at(-1, -1);
    // Polls for up to 20 seconds; a negative x from linkCentreInPage means no such link.
    const bool found = QTest::qWaitFor([&] {
        if (!evaluateInPage(view->page(), settled).toBool())
            return false;
        at = linkCentreInPage(view->page(), addressEnd);
        return at.x() >= 0;
    }, 20000);
    if (found)
        QTest::mouseClick(view->focusProxy(), Qt::LeftButton, {}, at);
    return found;
}

// Whether the simulation page marks the value as taken (after the blank that follows its marker; the
// page writes blanks as no-break spaces).
bool shownValue(QString page, const QString& value)
{
    // After the replacement the \s* in the pattern matches the blanks the page wrote as entities.
    page.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    // The value is escaped, so characters that mean something in a pattern are matched literally.
    const QRegularExpression taken(QStringLiteral("<span class=\"value\">\\s*%1</span>").arg(QRegularExpression::escape(value)));
    return taken.match(page).hasMatch();
}

int countOf(const QString& text, const QString& part)
{
    // Counts every occurrence of the part, which the log checks require to be exactly one.
    return int(text.count(part));
}

}  // namespace

class DesktopJourneyTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void aNewUsersFirstImportThroughTheWindow();
    void aWizardCancelledAtTheTableKeepsItsAccountAndTarget();

private:
    void openWindow();
    // Clicks a menu button and waits for the page it shows.
    bool showByMenu(int captionSlot);
    // Runs every enabled connection from the run button; the number imported, -1 when the run failed.
    int runFromTheButton();
    // The texts of the activity list, top to bottom.
    QStringList activityLines() const;
    // The target file chosen in Qt's file chooser: typed into its name field.
    void chooseTargetFile(DialogScript& script);
    // Queues the wizard step that chooses the orders table.
    void chooseTable(DialogScript& script);
    // Clicks "new connection" and plays the script at the wizard's dialogs; empty when it all went.
    QString playWizard(DialogScript& script);

    // A local mail server holding the "orders" user and its inbox.
    std::unique_ptr<DovecotServer> m_mail;
    std::unique_ptr<TempHome> m_home;
    // A SQLite file in the temporary home holding the orders table the connection imports into.
    QString m_targetFile;
    // The window is built with references to these, so cleanup destroys the window before them.
    std::unique_ptr<RunControl> m_runs;
    std::unique_ptr<SystemTrayIcon> m_tray;
    std::unique_ptr<SystemDesktopShell> m_shell;
    std::unique_ptr<CTavrolinDlg> m_window;
};

void DesktopJourneyTest::initTestCase()
{
    // The platform must be xcb, proving main pointed the application at the private X server.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    InitMailLibrary();
    // Message boxes and questions are shown as widgets, so the dialog script can answer them like
    // any other dialog.
    setMessageBoxPresenter(&WidgetMessageBox::present);
    setQuestionPresenter(&WidgetMessageBox::ask);
}

void DesktopJourneyTest::init()
{
    m_home = std::make_unique<TempHome>();
    // The shipped resources are installed into the temporary home before settings load.
    m_home->installShippedResources();
    m_mail = std::make_unique<DovecotServer>();
    QVERIFY(m_mail->addUser("orders", kPassword).ok());
    QVERIFY(m_mail->start().ok());
    m_targetFile = m_home->path() + "/shop.db";
    // The id fills itself, so an import only has to supply order number and customer.
    QVERIFY(SqlProbe::execute(SqlProbe::sqliteConnectString(m_targetFile),
                              "CREATE TABLE orders (id INTEGER PRIMARY KEY AUTOINCREMENT, order_number INTEGER,"
                              " customer VARCHAR(80))")
                .ok());
    appSettings().reset();
    QVERIFY(!LoadSettings(appSettings(), PrimaryScreenFonts()).has_value());
}

void DesktopJourneyTest::cleanup()
{
    // Any run still going is awaited before the window and run control are destroyed.
    if (m_runs)
        m_runs->WaitForRunEnd();
    m_window.reset();
    m_runs.reset();
    m_tray.reset();
    m_shell.reset();
    configDatabase().close();
    languageTexts().clear();
    appSettings().reset();
    m_mail.reset();
    m_home.reset();
}

void DesktopJourneyTest::openWindow()
{
    m_runs = std::make_unique<RunControl>(appSettings());
    m_tray = std::make_unique<SystemTrayIcon>();
    m_shell = std::make_unique<SystemDesktopShell>();
    m_window = std::make_unique<CTavrolinDlg>(appSettings(), *m_runs, *m_tray, *m_shell);
    // The spy is made before the window initialises, so a page load that finishes during
    // OnInitDialog is still counted.
    QSignalSpy loaded(m_window->pageView(), &QWebEngineView::loadFinished);
    m_window->OnInitDialog(false);
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // wait() is false when the load already finished before it, so a recorded load counts as well.
    QVERIFY(loaded.wait(20000) || loaded.count() > 0);
}

bool DesktopJourneyTest::showByMenu(int captionSlot)
{
    CStaticMenu* button = menuButton(*m_window, captionSlot);
    // False when the button is missing or disabled, so a page that is not offered fails the check.
    if (button == nullptr || !button->isEnabled())
        return false;
    QSignalSpy loaded(m_window->pageView(), &QWebEngineView::loadFinished);
    QTest::mouseClick(button, Qt::LeftButton);
    return loaded.wait(20000);
}

int DesktopJourneyTest::runFromTheButton()
{
    QSignalSpy finished(m_runs.get(), &RunControl::runFinished);
    QTest::mouseClick(m_window->runButton(), Qt::LeftButton);
    // Gives the run up to two minutes; -1 when it does not finish.
    if (!finished.wait(120000))
        return -1;
    // The signal can come before the run has fully ended, so the end is awaited before reading
    // whether it failed.
    m_runs->WaitForRunEnd();
    // The number imported is the first argument of the first signal.
    return m_runs->connectionFailed() ? -1 : finished.first().first().toInt();
}

QStringList DesktopJourneyTest::activityLines() const
{
    QStringList lines;
    for (int i = 0; i < m_window->logList()->count(); ++i)
        lines << m_window->logList()->item(i)->text();
    return lines;
}

void DesktopJourneyTest::chooseTargetFile(DialogScript& script)
{
    // The first target step clicks the page's SQLite link in the ODBC dialog, which opens the file
    // chooser.
    script.on<EditConnectionODBC>(QStringLiteral("target: the SQLite file choice"), [](EditConnectionODBC& dialog) {
        return clickPageLink(dialog.pageView(), QStringLiteral("/access")) ? QString()
                                                                           : QStringLiteral("no SQLite link");
    });
    script.on<FileChooser>(QStringLiteral("file chooser: the target file typed"), [this](FileChooser& chooser) {
        // Looked up by object name, so a chooser without that field fails the step rather than
        // crashing it.
        auto* name = chooser.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (name == nullptr)
            return QStringLiteral("the chooser has no name field");
        auto* buttons = chooser.findChild<QDialogButtonBox*>();
        if (buttons == nullptr)
            return QStringLiteral("the chooser has no buttons");
        DialogScript::type(name, m_targetFile);
        return DialogScript::click(buttons->button(QDialogButtonBox::Open));
    });
    // Waits until the connection string is filled in, then fails if it does not name the target
    // file.
    script.on<EditConnectionODBC>(QStringLiteral("target: OK"), [this](EditConnectionODBC& dialog) {
        if (!dialog.stringEdit()->toPlainText().contains(m_targetFile))
            return QStringLiteral("the connection string does not name the file: ") + dialog.stringEdit()->toPlainText();
        return DialogScript::click(dialog.okButton());
    }, [](EditConnectionODBC& dialog) { return !dialog.stringEdit()->toPlainText().isEmpty(); });
}

QString DesktopJourneyTest::playWizard(DialogScript& script)
{
    // The wizard starts from the page link to a new connection.
    if (!clickPageLink(m_window->pageView(), QStringLiteral("/addconnect")))
        return QStringLiteral("the page has no link to a new connection");
    // Five minutes for the whole script; on timeout the script's state says which step it stopped
    // at.
    if (!QTest::qWaitFor([&] { return script.finished() || !script.failure().isEmpty(); }, 300000))
        return script.state();
    if (!script.failure().isEmpty())
        return script.failure();
    // Up to ten seconds for every modal dialog to close after the last step.
    return QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 10000)
               ? QString()
               : QStringLiteral("a dialog stays open after the wizard");
}

void DesktopJourneyTest::chooseTable(DialogScript& script)
{
    // The file also lists SQLite's own sqlite_sequence; the user picks the table by typing its name.
    script.on<EditConnectionTable>(QStringLiteral("table: orders chosen"), [](EditConnectionTable& dialog) {
        // Focus is needed so the typed keys reach the combo box and choose the entry by its name.
        dialog.tableBox()->setFocus();
        QTest::keyClicks(dialog.tableBox(), QStringLiteral("orders"));
        return dialog.tableBox()->currentText() == QLatin1String("orders")
                   ? QString()
                   : QStringLiteral("the table is not offered: ") + dialog.tableBox()->currentText();
    });
}

void DesktopJourneyTest::aNewUsersFirstImportThroughTheWindow()
{
    // The newsletter sits among the orders in the inbox but is dated after all of them.
    QVERIFY(m_mail->addMessages("orders", "INBOX", {orderMessage(1001, "Anna Example"), newsletter(),
                                                    orderMessage(1002, "Ben Sample"), orderMessage(1003, "Carla Demo")})
                .ok());
    openWindow();
    // An empty configuration opens on the connections page.
    QVERIFY(!menuButton(*m_window, 10)->isEnabled());
    QVERIFY(m_window->pageView()->html().contains("addconnect"));

    // Steps play in the order given; each returns an empty string on success or the reason it
    // failed.
    DialogScript script;
    script.on<CreateConnection>(QStringLiteral("name"), [](CreateConnection& dialog) {
        DialogScript::type(dialog.nameEdit(), QStringLiteral("Web shop orders"));
        return DialogScript::click(dialog.okButton());
    });
    // Without any account the account dialog starts adding one: detection finds no server here.
    script.on<DetectIncomingMailServer>(QStringLiteral("detection"), [](DetectIncomingMailServer& dialog) {
        DialogScript::type(dialog.addressEdit(), kAddress);
        return DialogScript::click(dialog.okButton());
    });
    // A message box with that text is expected and answered before the account dialog.
    script.onMessage(QStringLiteral("detection: nothing found"), lang(1358));
    script.on<EditAccount>(QStringLiteral("account: typed and tested"), [this](EditAccount& dialog) {
        if (dialog.emailEdit()->text() != kAddress)
            return QStringLiteral("the address is not carried over: ") + dialog.emailEdit()->text();
        // An empty server field shows that detection found nothing on the private network.
        if (!dialog.serverEdit()->text().isEmpty())
            return QStringLiteral("detection found a server: ") + dialog.serverEdit()->text();
        dialog.serverTypeBox()->setFocus();
        QTest::keyClick(dialog.serverTypeBox(), Qt::Key_Home);  // plain IMAP
        if (dialog.serverTypeBox()->currentIndex() != 0)
            return QStringLiteral("plain IMAP is not the first server type");
        // The loopback address and port of the local mail server.
        DialogScript::type(dialog.serverEdit(), QStringLiteral("127.0.0.1"));
        DialogScript::type(dialog.portEdit(), QString::number(m_mail->imapPort()));
        DialogScript::type(dialog.userEdit(), QStringLiteral("orders"));
        DialogScript::type(dialog.passwordEdit(), kPassword);
        // Testing the account comes before OK; the next step expects the message confirming the
        // test.
        return DialogScript::click(dialog.testButton());
    });
    script.onMessage(QStringLiteral("account test: success"), lang(116));
    script.on<EditAccount>(QStringLiteral("account: OK"), [](EditAccount& dialog) {
        return DialogScript::click(DialogScript::button(&dialog, lang(100)));
    });
    script.on<EditConnectionAccount>(QStringLiteral("account and filter"), [](EditConnectionAccount& dialog) {
        if (!dialog.accountBox()->currentText().contains(kAddress))
            return QStringLiteral("the new account is not chosen: ") + dialog.accountBox()->currentText();
        // Checking the subject box and typing "Order" makes the filter drop the newsletter.
        QTest::mouseClick(dialog.listBox(EditConnectionAccount::Subject), Qt::LeftButton);
        QPlainTextEdit* subjects = dialog.listEdit(EditConnectionAccount::Subject);
        subjects->setFocus();
        QTest::keyClicks(subjects, QStringLiteral("Order"));
        return DialogScript::click(dialog.okButton());
    }, [](EditConnectionAccount& dialog) { return dialog.isEnabled() && dialog.accountBox()->count() > 0; });
    chooseTargetFile(script);
    chooseTable(script);
    script.on<EditConnectionTable>(QStringLiteral("table: OK"), [](EditConnectionTable& dialog) {
        return DialogScript::click(dialog.okButton());
    }, [](EditConnectionTable& dialog) { return dialog.columnList()->topLevelItemCount() > 0; });
    // The sample loaded, its first simulation has no markers to go by.
    script.on<SampleResultDialog>(QStringLiteral("first simulation's result"), [](SampleResultDialog& dialog) {
        return DialogScript::click(DialogScript::button(&dialog, lang(491)));
    });
    script.on<EditFields>(QStringLiteral("field editor: markers"), [](EditFields& editor) {
        // Index of the field group whose first column names the given table column; -1 when there
        // is none.
        const auto fieldOf = [&editor](const QString& column) {
            for (int i = 0; i < editor.model().map().fieldCount(); ++i)
                if (editor.group(i)->text(0).contains(column))
                    return i;
            return -1;
        };
        const int number = fieldOf(QStringLiteral("order_number"));
        const int customer = fieldOf(QStringLiteral("customer"));
        if (number < 0 || customer < 0)
            return QStringLiteral("the grid lacks a column");
        // Each value is taken after its start marker in the message text, as the order messages
        // write it.
        DialogScript::type(editor.startMarkerEditor(number), QStringLiteral("Order number:"));
        DialogScript::type(editor.startMarkerEditor(customer), QStringLiteral("Customer:"));
        return DialogScript::click(editor.simulateButton());
    }, [](EditFields& editor) { return !editor.model().samplePage().isEmpty(); });
    script.on<EditFields>(QStringLiteral("field editor: values shown, OK"), [](EditFields& editor) {
        return DialogScript::click(editor.okButton());
    }, [](EditFields& editor) {
        // The sample is the newest order (the newer newsletter fails the filter); both values are marked
        // where the rules take them.
        const QString page = editor.pageView()->html();
        return shownValue(page, QStringLiteral("1003")) && shownValue(page, QStringLiteral("Carla Demo"));
    });

    const QString played = playWizard(script);
    QVERIFY2(played.isEmpty(), qPrintable(played));
    // The wizard ends on the new connection's editor page.
    const auto connections = ReadConnections();
    // The wizard saved exactly one connection.
    QVERIFY(connections.ok() && connections.value().size() == 1);
    const int id = connections.value().front().id;
    QCOMPARE(m_window->currentConnection(), id);
    QVERIFY(m_window->pageView()->html().contains(QStringLiteral("<p class=\"title\">Web shop orders</p>")));
    QVERIFY(m_window->pageView()->html().contains(kAddress));

    // It is listed enabled, and the run button imports the three orders; the newsletter stays out.
    QVERIFY(showByMenu(10));
    QVERIFY(m_window->pageView()->html().contains(QStringLiteral(">Web shop orders</a>")));
    // The connection's status appears in a green span with the slot 151 text.
    QVERIFY(m_window->pageView()->html().contains(QStringLiteral("<span class=\"green\">%1</span>").arg(lang(151))));
    QCOMPARE(runFromTheButton(), 3);
    // One activity line per imported message carries the slot 1422 text.
    QCOMPARE(activityLines().filter(lang(1422)).size(), 3);
    const QString target = SqlProbe::sqliteConnectString(m_targetFile);
    // Reads the target rows as "number|customer"; a failed read gives an empty list and so fails
    // the comparison.
    const auto rows = [&target] {
        QStringList imported;
        const auto read = SqlProbe::rows(target, "SELECT order_number, customer FROM orders ORDER BY order_number");
        for (const QStringList& row : read.valueOr({}))
            imported << row.join('|');
        return imported;
    };
    QCOMPARE(rows(), (QStringList{"1001|Anna Example", "1002|Ben Sample", "1003|Carla Demo"}));

    // The message log lists them.
    QVERIFY(showByMenu(13));
    QString log = m_window->pageView()->html();
    for (const QString subject : {"Order 1001", "Order 1002", "Order 1003"})
        QCOMPARE(countOf(log, "<td>" + subject + "</td>"), 1);
    // The newsletter was never imported, so it never reaches the log.
    QCOMPARE(countOf(log, QStringLiteral("newsletter")), 0);

    // A second run finds nothing new.
    QCOMPARE(runFromTheButton(), 0);
    // Still three lines, so the second run added none.
    QCOMPARE(activityLines().filter(lang(1422)).size(), 3);

    // A scheduled import beside the open window takes the two that came since.
    QVERIFY(m_mail->addMessages("orders", "INBOX", {orderMessage(1004, "Dora Test"), orderMessage(1005, "Emil Probe")})
                .ok());
    // Runs the scheduled import with its own runtime directory; an empty result means it
    // succeeded.
    const QString scheduled = RunScheduledImport(m_home->path() + "/cron-runtime");
    QVERIFY2(scheduled.isEmpty(), qPrintable(scheduled));
    // Going to the connections page and back makes the log page load again, now with the scheduled
    // import's messages.
    QVERIFY(showByMenu(10));
    QVERIFY(showByMenu(13));
    log = m_window->pageView()->html();
    for (const QString subject : {"Order 1001", "Order 1002", "Order 1003", "Order 1004", "Order 1005"})
        QCOMPARE(countOf(log, "<td>" + subject + "</td>"), 1);
    // The window's run finds nothing the scheduled import had not taken, and the table holds all
    // five orders once.
    QCOMPARE(runFromTheButton(), 0);
    QCOMPARE(rows(), (QStringList{"1001|Anna Example", "1002|Ben Sample", "1003|Carla Demo", "1004|Dora Test",
                                  "1005|Emil Probe"}));

    // Exit, from the window's own button.
    QSignalSpy exited(m_window.get(), &CTavrolinDlg::exited);
    QTest::mouseClick(m_window->exitButton(), Qt::LeftButton);
    // The exit signal is awaited rather than expected at once.
    QTRY_COMPARE(exited.count(), 1);
    QVERIFY(!m_window->isVisible());
}

// A user who stops at the table keeps what the steps before saved, and the editor page shows it.
void DesktopJourneyTest::aWizardCancelledAtTheTableKeepsItsAccountAndTarget()
{
    // The account is seeded straight into the database, so the account dialog offers it instead of
    // starting an add.
    const ConfigSeed::Account account{kAddress, 0, QStringLiteral("127.0.0.1"), m_mail->imapPort(), "orders", kPassword, 100, 0};
    const int accountId = ConfigSeed::AddAccount(configDatabase(), account).valueOr(-1);
    QVERIFY(accountId > 0);
    openWindow();

    DialogScript script;
    script.on<CreateConnection>(QStringLiteral("name"), [](CreateConnection& dialog) {
        DialogScript::type(dialog.nameEdit(), QStringLiteral("Returns"));
        return DialogScript::click(dialog.okButton());
    });
    script.on<EditConnectionAccount>(QStringLiteral("account chosen"), [](EditConnectionAccount& dialog) {
        QComboBox* accounts = dialog.accountBox();
        accounts->setFocus();
        // End chooses the last entry, here the only one.
        QTest::keyClick(accounts, Qt::Key_End);
        if (!accounts->currentText().contains(kAddress))
            return QStringLiteral("the account is not offered: ") + accounts->currentText();
        return DialogScript::click(dialog.okButton());
    });
    chooseTargetFile(script);
    chooseTable(script);
    // Cancels with the slot 251 button once the table's columns are listed.
    script.on<EditConnectionTable>(QStringLiteral("table: Cancel"), [](EditConnectionTable& dialog) {
        return DialogScript::click(DialogScript::button(&dialog, lang(251)));
    }, [](EditConnectionTable& dialog) { return dialog.columnList()->topLevelItemCount() > 0; });

    const QString played = playWizard(script);
    QVERIFY2(played.isEmpty(), qPrintable(played));
    const auto connections = ReadConnections();
    QVERIFY(connections.ok() && connections.value().size() == 1);
    const int id = connections.value().front().id;
    // The account and target saved by the earlier steps remain, and no table was stored.
    QCOMPARE(connections.value().front().accountId, accountId);
    QVERIFY(GetConnectionOdbc(id).contains(m_targetFile));
    QVERIFY(GetConnectionTable(id).isEmpty());
    QCOMPARE(m_window->currentConnection(), id);
    // The editor page may still be loading, so its title is awaited.
    QTRY_VERIFY(m_window->pageView()->html().contains(QStringLiteral("<p class=\"title\">Returns</p>")));
    QVERIFY(m_window->pageView()->html().contains(kAddress));
    QVERIFY(m_window->pageView()->html().contains(m_targetFile));
}

// The process leaves the machine's network before any thread starts, and its windows go to a private X
// server: where either cannot be had, the test fails with one line and never runs outside them.
int main(int argc, char** argv)
{
    // Done first, before QApplication or any thread exists.
    if (const Status network = EnterPrivateNetwork(); !network) {
        std::fprintf(stderr, "desktop journey: %s\n", qPrintable(network.error()));
        return 1;
    }
    XvfbServer display;
    if (const Status started = display.start(); !started) {
        std::fprintf(stderr, "desktop journey: %s\n", qPrintable(started.error()));
        return 1;
    }
    // DISPLAY points at the private X server and the platform is forced to xcb, which initTestCase
    // then checks.
    qputenv("DISPLAY", display.display());
    qputenv("QT_QPA_PLATFORM", "xcb");
    // No session bus: nothing may start one for the test or reach the user's.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tavrolin-journey-bus");
    // Registered before the application object exists, as Qt WebEngine requires of custom URL
    // schemes.
    PageSchemeHandler::registerScheme();
    int code = 0;
    {
        QApplication application(argc, argv);
        DesktopJourneyTest test;
        code = QTest::qExec(&test, argc, argv);
    }
    display.stop();
    return code;
}

#include "desktop_journey_test.moc"
