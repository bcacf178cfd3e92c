// The server detection and the account dialog: their checks as tables of named cases, the detection with a
// stand-in resolver, the workers in their worker dialogs and the list boxes on a real configuration database.
#include "app/AppSettings.h"
#include "base/LanguageTexts.h"
#include "mail/GMimeInit.h"
#include "startup/LoadSettings.h"
#include "store/AccountRecords.h"
#include "store/CTAVROLIN_ACCOUNTS.h"
#include "store/ConfigDatabase.h"
#include "store/ConnectionRecords.h"
#include "support/TempHome.h"
#include "support/TestLanguageFile.h"
#include "tools/ConfigSeed.h"
#include "ui/DetectIncomingMailServer.h"
#include "ui/EditAccount.h"
#include "ui/RecordCombos.h"
#include "ui/ServerDetection.h"
#include "ui/WorkerDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <map>
#include <memory>

// Registers ServerType with the meta-type system, so QTest::addColumn<ServerType> and QFETCH in
// detection_data and detection can carry it as a table column.
Q_DECLARE_METATYPE(ServerType)

namespace {

// A resolver that knows the names given and records every name it is asked for.
struct FakeResolver
{
    QStringList known;
    // Shared, so the check that check() returns and this struct point at one list: the test can
    // read what was asked after the check has gone into DetectServer by value.
    std::shared_ptr<QStringList> asked = std::make_shared<QStringList>();

    HostExistsCheck check() const
    {
        // Captures copies of both members, so a check made from a temporary, as in
        // FakeResolver{known}.check(), still holds its names after the temporary is gone.
        return [known = known, asked = asked](const QString& host, const StopFlag&) {
            *asked << host;
            return known.contains(host);
        };
    }
};

// A host check that holds the worker until the test lets it go; it does not look at the stop flag.
struct HeldCheck
{
    // Shared and atomic: the worker thread reads the flag while the test thread sets it, and the
    // test keeps its own handle after handing the check over.
    std::shared_ptr<std::atomic<bool>> release = std::make_shared<std::atomic<bool>>(false);
    HostExistsCheck check() const
    {
        return [release = release](const QString&, const StopFlag&) {
            // Polls every 5 ms until released, then answers that the host does not exist, so the
            // probe ends without a hit.
            while (!*release)
                QThread::msleep(5);
            return false;
        };
    }
};

// A flag that no test requests, for calls that must run every probe to the end.
StopFlag noStop;

}  // namespace

class AccountDialogsTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void addressCheck_data();
    void addressCheck();
    void detection_data();
    void detection();
    void probesRunInTheirOrderAndStopAtTheFirstHit();
    void detectionDialogEndsWithWhatItFound();
    void detectionDialogSaysWhenItFoundNothing();
    void detectionDialogCancelledWhileProbingDropsTheResult();
    void accountFields_data();
    void accountFields();
    void refusalFocusesTheFieldItNames_data();
    void refusalFocusesTheFieldItNames();
    void typeChangeSetsThePort();
    void accountDialogShowsAndReturnsItsValues();
    void accountDialogRefusesToCloseWhileItsTestRuns();
    void accountComboListsEveryAccountAsStored();
    void connectionComboAppends();

private:
    // A fresh home per test function: made in init, dropped in cleanup after the database that
    // lives there is closed.
    std::unique_ptr<TempHome> m_home;
};

void AccountDialogsTest::init()
{
    // The language file is written into the home's resource folder before LoadSettings runs; an
    // empty optional from LoadSettings counts as success here.
    InitMailLibrary();
    m_home = std::make_unique<TempHome>();
    QVERIFY(writeTestLanguageFile(m_home->resDir() + "/english.lang"));
    appSettings().reset();
    QVERIFY(!LoadSettings(appSettings()).has_value());
}

void AccountDialogsTest::cleanup()
{
    // Closes the database and clears the shared texts and settings before the home folder goes, so
    // the next init starts from nothing.
    configDatabase().close();
    languageTexts().clear();
    appSettings().reset();
    m_home.reset();
}

void AccountDialogsTest::addressCheck_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("plain") << "anna@example.org" << true;
    QTest::newRow("only dot before the at") << "anna.b@localhost" << true;
    // Set against the row above: a dot only before the at is accepted, but an address with no dot
    // after its first character is not.
    QTest::newRow("no dot after the first character") << "anna@localhost" << false;
    QTest::newRow("begins with at") << "@example.org" << false;
    QTest::newRow("no at") << "anna.example.org" << false;
    QTest::newRow("non-ASCII") << QString::fromUtf8("jörg@bücher.example") << true;
    QTest::newRow("quotes and semicolon") << "\"a;b\"@example.org" << true;
    QTest::newRow("line break") << "anna@example.org\r\nRCPT" << false;
    // 243 letters plus the 12 characters of "@example.org" make 255, which is accepted.
    QTest::newRow("255 characters") << QString(243, 'a') + "@example.org" << true;
    // 3988 + 12 = 4000 characters, which is refused.
    QTest::newRow("4000 characters") << QString(3988, 'a') + "@example.org" << false;
    QTest::newRow("placeholder") << "NEW_DRAVIK_TAVROLIN_NEW" << false;
}

void AccountDialogsTest::addressCheck()
{
    QFETCH(QString, address);
    QFETCH(bool, accepted);
    QCOMPARE(IsAcceptableAddress(address), accepted);
}

void AccountDialogsTest::detection_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QStringList>("known");
    QTest::addColumn<QString>("server");
    QTest::addColumn<ServerType>("type");
    QTest::addColumn<int>("port");
    QTest::newRow("provider") << "Anna@GMX.net" << QStringList() << "imap.gmx.net" << ServerType::ImapSsl << 993;
    QTest::newRow("provider, last match wins") << "a@yahoo.co.jp" << QStringList() << "imap.mail.yahoo.co.jp"
                                               << ServerType::ImapSsl << 993;
    // The provider entry decides before any probe, so the known name "mail.web.de" is never the
    // answer.
    QTest::newRow("provider before probes") << "a@web.de" << QStringList({"mail.web.de"}) << "imap.web.de"
                                            << ServerType::ImapSsl << 993;
    QTest::newRow("IMAP probe") << "a@example.org" << QStringList({"imap.example.org", "mail.example.org"})
                                << "imap.example.org" << ServerType::ImapSsl << 993;
    QTest::newRow("POP3 probe") << "a@example.org" << QStringList({"pop.example.org"}) << "pop.example.org"
                                << ServerType::Pop3Ssl << 995;
    // Only imap.gmail.com is known, so the hit shows the probes ran on the other domain rather
    // than on googlemail.com.
    QTest::newRow("domain alias") << "a@googlemail.com" << QStringList({"imap.gmail.com"}) << "imap.gmail.com"
                                  << ServerType::ImapSsl << 993;
    // With no hit the server stays empty while type and port keep ImapSsl and 993.
    QTest::newRow("no hit") << "a@example.org" << QStringList() << "" << ServerType::ImapSsl << 993;
    // Even with "imap.x" known, a one-character domain yields no server.
    QTest::newRow("one character domain") << "a@x" << QStringList({"imap.x"}) << "" << ServerType::ImapSsl << 993;
}

void AccountDialogsTest::detection()
{
    QFETCH(QString, address);
    QFETCH(QStringList, known);
    QFETCH(QString, server);
    QFETCH(ServerType, type);
    QFETCH(int, port);
    const NewAccount found = DetectServer(address, FakeResolver{known}.check(), noStop);
    QCOMPARE(found.address, address);
    QCOMPARE(found.server, server);
    QCOMPARE(found.serverType, type);
    QCOMPARE(found.port, port);
}

void AccountDialogsTest::probesRunInTheirOrderAndStopAtTheFirstHit()
{
    const FakeResolver none;
    // The mixed-case domain is probed in lower case; all 12 names are asked in this order, eight
    // IMAP names before four POP names.
    DetectServer("a@Example.org", none.check(), noStop);
    QCOMPARE(*none.asked,
             QStringList({"secureimap.example.org", "secure-imap.example.org", "imap.mail.example.org",
                          "imap.example.org", "imap-mail.example.org", "imap4.example.org", "incoming.example.org",
                          "mail.example.org", "securepop.example.org", "secure-pop.example.org",
                          "pop3.example.org", "pop.example.org"}));
    const FakeResolver some{{"imap4.example.org", "incoming.example.org"}};
    QCOMPARE(DetectServer("a@example.org", some.check(), noStop).server, QStringLiteral("imap4.example.org"));
    // imap4.example.org is sixth in the order above, so exactly six names are asked and
    // incoming.example.org never is.
    QCOMPARE(some.asked->size(), 6);
    StopFlag stopped;
    // The flag is requested before the call, so the search must stop before its first name.
    stopped.request();
    const FakeResolver afterStop;
    DetectServer("a@example.org", afterStop.check(), stopped);
    QVERIFY2(afterStop.asked->isEmpty(), "a stopped search tries no further name");
}

void AccountDialogsTest::detectionDialogEndsWithWhatItFound()
{
    // The only known name is a POP3 one, so the dialog has to get past every IMAP probe to reach
    // it.
    DetectIncomingMailServer dialog(nullptr, FakeResolver{{"pop3.example.org"}}.check());
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.show();
    dialog.addressEdit()->setText("anna@example.org");
    dialog.okButton()->click();
    // The search ends on the worker, so finished comes later through the event loop; this waits up
    // to 5 s for it.
    QVERIFY(finished.wait(5000));
    QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Accepted));
    QCOMPARE(dialog.detected().server, QStringLiteral("pop3.example.org"));
    QCOMPARE(dialog.detected().serverType, ServerType::Pop3Ssl);
    QCOMPARE(dialog.detected().address, QStringLiteral("anna@example.org"));
    QCOMPARE(dialog.addressEdit()->text(), QStringLiteral("anna@example.org"));
}

// A search that finds nothing says so before the account dialog opens with empty server fields; one that
// finds a server says nothing.
void AccountDialogsTest::detectionDialogSaysWhenItFoundNothing()
{
    // Runs both cases, each with its own dialog, spy and watcher.
    for (const bool found : {false, true}) {
        DetectIncomingMailServer dialog(nullptr, FakeResolver{{found ? "imap.example.org" : "elsewhere.example"}}.check());
        QSignalSpy finished(&dialog, &QDialog::finished);
        QStringList boxes;
        QTimer watch;
        // Polls every 10 ms for a modal message box, records "title|text" and accepts it, so the
        // box's own loop returns and the dialog can finish.
        QObject::connect(&watch, &QTimer::timeout, [&boxes] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && box->isVisible()) {
                boxes << box->windowTitle() + "|" + box->text();
                box->accept();
            }
        });
        watch.start(10);
        dialog.show();
        dialog.addressEdit()->setText("anna@example.org");
        dialog.okButton()->click();
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Accepted));
        if (found) {
            QCOMPARE(dialog.detected().server, QStringLiteral("imap.example.org"));
            QVERIFY(boxes.isEmpty());
        } else {
            QCOMPARE(dialog.detected().server, QString());
            // Exactly one box is expected, and nothing for the found case above.
            QCOMPARE(boxes, QStringList({testLanguageText(108) + "|" + testLanguageText(1358)}));
        }
    }
}

void AccountDialogsTest::detectionDialogCancelledWhileProbingDropsTheResult()
{
    const HeldCheck held;
    DetectIncomingMailServer dialog(nullptr, held.check());
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.show();
    dialog.addressEdit()->setText("anna@example.org");
    dialog.okButton()->click();
    // The held check keeps the worker inside its first probe, so the search is still running right
    // after the click.
    QVERIFY(dialog.isDetecting());
    WorkerDialog* search = dialog.searchDialog();
    QVERIFY(search != nullptr);
    QCOMPARE(search->stepLabel()->text(), testLanguageText(114));
    QVERIFY(search->cancelButton()->isEnabled());
    // Cancelling the search, cancelling the dialog and closing it are all tried while the worker
    // is held; none of them may end the dialog.
    search->cancelButton()->click();
    dialog.cancelButton()->click();
    dialog.close();
    // Lets any posted close or finish events run before the checks that the dialog is still up.
    QApplication::processEvents();
    QVERIFY2(dialog.isVisible(), "the dialog stays while its worker runs");
    QVERIFY2(search->isVisible(), "Cancel closes the search when its worker returns");
    QCOMPARE(search->stepLabel()->text(), testLanguageText(1322));
    QCOMPARE(finished.count(), 0);
    *held.release = true;
    QVERIFY(finished.wait(5000));
    QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Rejected));
    QVERIFY(!dialog.isVisible());
}

void AccountDialogsTest::accountFields_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("refusalText");  // 0: accepted
    // An empty field name matches no branch below, so the account stays as built and must pass.
    QTest::newRow("all filled") << "" << "" << 0;
    QTest::newRow("port 0") << "port" << "0" << 1371;
    QTest::newRow("port 1") << "port" << "1" << 0;
    QTest::newRow("port 1143") << "port" << "1143" << 0;
    QTest::newRow("port 65535") << "port" << "65535" << 0;
    // Together with the rows above, ports from 1 to 65535 pass while 0 and 65536 are refused.
    QTest::newRow("port 65536") << "port" << "65536" << 1371;
    QTest::newRow("port not a number") << "port" << "99a" << 1371;
    QTest::newRow("empty server") << "server" << "" << 1370;
    QTest::newRow("empty user") << "user" << "" << 1372;
    QTest::newRow("empty password") << "password" << "" << 1373;
    QTest::newRow("empty address") << "email" << "" << 1374;
    QTest::newRow("password with quotes and semicolon") << "password" << "p\"a;s's" << 0;
    QTest::newRow("password with line break") << "password" << "pass\r\nQUIT" << 1373;
    QTest::newRow("user with line break") << "user" << "anna\nx" << 1372;
    QTest::newRow("non-ASCII server") << "server" << QString::fromUtf8("mail.bücher.example") << 0;
    QTest::newRow("placeholder address") << "email" << "NEW_DRAVIK_TAVROLIN_NEW" << 1375;
}

void AccountDialogsTest::accountFields()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(int, refusalText);
    // A valid baseline; each row changes at most one field.
    AccountSettings account{ServerType::ImapSsl, "mail.example.org", 993, "anna", "secret", "anna@example.org", false};
    // The port goes to the check as text, as typed, which is how "99a" can be refused.
    QString port = "993";
    if (field == "port")
        port = value;
    else if (field == "server")
        account.server = value;
    else if (field == "user")
        account.user = value;
    else if (field == "password")
        account.password = value;
    else if (field == "email")
        account.email = value;
    const AccountFieldRefusal refusal = CheckAccountFields(account, port);
    QCOMPARE(refusal.textSlot, refusalText);
    const std::map<QString, AccountField> fields = {{"port", AccountField::Port},     {"server", AccountField::Server},
                                                    {"user", AccountField::User},     {"password", AccountField::Password},
                                                    {"email", AccountField::Email}};
    // fields.at is reached only when a refusal is expected, so the empty field name of "all
    // filled" never throws.
    QCOMPARE(refusal.field, refusalText == 0 ? AccountField::None : fields.at(field));
}

void AccountDialogsTest::refusalFocusesTheFieldItNames_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("byTest");
    QTest::addColumn<int>("text");
    // A single space counts as an empty server.
    QTest::newRow("server on OK") << "server" << " " << false << 1370;
    QTest::newRow("port on OK") << "port" << "0" << false << 1371;
    QTest::newRow("user on OK") << "user" << "" << false << 1372;
    QTest::newRow("password on Test") << "password" << "" << true << 1373;
    QTest::newRow("address on OK") << "email" << "" << false << 1374;
    QTest::newRow("placeholder address on Test") << "email" << "NEW_DRAVIK_TAVROLIN_NEW" << true << 1375;
}

// The refusal names the first field the check refuses and puts the focus there; the dialog stays open.
void AccountDialogsTest::refusalFocusesTheFieldItNames()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(bool, byTest);
    QFETCH(int, text);
    EditAccount dialog({ServerType::ImapSsl, "mail.example.org", 993, "anna", "secret", "anna@example.org", false},
                       TlsOptions{});
    const std::map<QString, QLineEdit*> edits = {{"server", dialog.serverEdit()}, {"port", dialog.portEdit()},
                                                 {"user", dialog.userEdit()},     {"password", dialog.passwordEdit()},
                                                 {"email", dialog.emailEdit()}};
    edits.at(field)->setText(value);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Focus starts on the Test button, so finding it on the edit afterwards proves the refusal
    // moved it there.
    dialog.testButton()->setFocus();
    QStringList boxes;
    QTimer answer;
    // The box runs its own loop inside OnTest or OnOK, where this timer still fires; accepting it
    // lets the call return, so boxes is already filled when the comparison runs.
    connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxes << box->windowTitle() + "|" + box->text();
            box->accept();
        }
    });
    answer.start(10);
    if (byTest)
        dialog.OnTest();
    else
        dialog.OnOK();
    QCOMPARE(boxes, QStringList{testLanguageText(113) + "|" + testLanguageText(text)});
    QCOMPARE(dialog.focusWidget(), edits.at(field));
    QVERIFY(dialog.isVisible());
    // A refusal on Test must not leave a test running.
    QVERIFY(!dialog.isTesting());
}

void AccountDialogsTest::typeChangeSetsThePort()
{
    EditAccount dialog(AccountSettings{}, TlsOptions{});
    // Indexed by the server type box's index: for example, index 3 must give 110 and index 1 must
    // give 993.
    const int ports[] = {143, 993, 143, 110, 995};
    for (int type = 4; type >= 0; --type) {
        // Each round starts from a port the user typed, so the comparison shows that the type
        // change overwrites it.
        dialog.portEdit()->setText("12345");  // also a port the user typed
        dialog.serverTypeBox()->setCurrentIndex(type);
        // Emitted by hand because setCurrentIndex does not emit activated, which stands for a
        // user's choice.
        emit dialog.serverTypeBox()->activated(type);
        QCOMPARE(dialog.portEdit()->text(), QString::number(ports[type]));
    }
}

void AccountDialogsTest::accountDialogShowsAndReturnsItsValues()
{
    // Quotes, semicolons, ampersands and angle brackets must come back from values() unchanged.
    const AccountSettings account{ServerType::Pop3Plain, "pop.example.org", 1110, QString::fromUtf8("jörg"),
                                  "p\"w;&<", "a&b@example.org", true};
    EditAccount dialog(account, TlsOptions{});
    QCOMPARE(dialog.passwordEdit()->echoMode(), QLineEdit::Password);
    QCOMPARE(dialog.serverTypeBox()->count(), 5);
    QCOMPARE(dialog.serverTypeBox()->itemText(3), testLanguageText(95));
    QCOMPARE(dialog.emailEdit()->text(), QStringLiteral("a&b@example.org"));
    QVERIFY(dialog.onlyToThisAddressBox()->isChecked());
    const AccountSettings back = dialog.values();
    QCOMPARE(back.serverType, account.serverType);
    QCOMPARE(back.server, account.server);
    QCOMPARE(back.port, account.port);
    QCOMPARE(back.user, account.user);
    QCOMPARE(back.password, account.password);
    QCOMPARE(back.email, account.email);
    QCOMPARE(back.onlyToThisAddress, true);
    dialog.serverEdit()->setText(QString(4000, 'x'));
    // The edit's 255-character limit cuts even text that code sets.
    QCOMPARE(dialog.serverEdit()->text().size(), 255);
}

void AccountDialogsTest::accountDialogRefusesToCloseWhileItsTestRuns()
{
    const HeldCheck held;
    EditAccount dialog(AccountSettings{ServerType::ImapSsl, "mail.example.org", 993, "anna", "pw", "a@example.org"},
                       TlsOptions{}, nullptr, held.check());
    QList<AccountCheckOutcome> outcomes;
    // Collects outcomes instead of showing them, so the test can read the one outcome that must
    // come.
    dialog.showOutcome = [&](const AccountCheckOutcome& outcome) { outcomes << outcome; };
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.show();
    dialog.testButton()->click();
    QVERIFY(dialog.isTesting());
    QVERIFY(dialog.testDialog()->isModal());
    // Reject, close and OK are all tried while the held test runs; the dialog must stay and not
    // finish.
    dialog.reject();
    dialog.close();
    dialog.OnOK();
    QApplication::processEvents();
    QVERIFY2(dialog.isVisible(), "the dialog stays while its test runs");
    QCOMPARE(finished.count(), 0);
    *held.release = true;
    // The outcome comes only after the released worker returns, so this retries until it does.
    QTRY_COMPARE(outcomes.size(), 1);
    // HeldCheck reports that no host exists, and the outcome text names the server after the
    // language text.
    QCOMPARE(outcomes[0].text, testLanguageText(121) + " mail.example.org");
    QVERIFY(!dialog.isTesting());
    // With the test over, the same reject now ends the dialog.
    dialog.reject();
    QCOMPARE(finished.count(), 1);
}

void AccountDialogsTest::accountComboListsEveryAccountAsStored()
{
    ConfigSeed::Account hidden{"hidden@example.org", 1, "h", 993, "u", "p"};
    // A failed add gives -1, which matches no stored id, so the later comparisons fail.
    const int hiddenId = ConfigSeed::AddAccount(configDatabase(), hidden).valueOr(-1);
    {
        // TYPE 1 is not a mail account: the page leaves it out, the combo box lists it.
        CTAVROLIN_ACCOUNTS rs(configDatabase());
        rs.m_filter = RecordFilter::byId(hiddenId);
        QVERIFY(rs.Open().ok() && rs.Edit().ok());
        // Switches the stored account to type 1 through the record set's edit and update.
        rs.m_TYPE = 1;
        QVERIFY(rs.Update().ok());
    }
    ConfigSeed::Account shop{"a&b<c>@example.org", 0, "h", 993, "u", "p"};
    const int shopId = ConfigSeed::AddAccount(configDatabase(), shop).valueOr(-1);
    QComboBox combo;
    // A leftover item: a count of 2 afterwards shows the fill replaced it instead of appending.
    combo.addItem("old");
    FillAccountCombo(combo);
    QCOMPARE(combo.count(), 2);
    // The shop account, added second, is listed first, its address shown as stored with no
    // escaping.
    QCOMPARE(combo.itemText(0), testLanguageText(20) + " a&b<c>@example.org");
    QCOMPARE(combo.itemData(0).toInt(), shopId);
    QCOMPARE(combo.itemText(1), testLanguageText(20) + " hidden@example.org");
    QCOMPARE(combo.itemData(1).toInt(), hiddenId);
    QCOMPARE(combo.currentIndex(), 0);
}

void AccountDialogsTest::connectionComboAppends()
{
    const int b = AddConnection("b & <c>").valueOr(-1);
    const int a = AddConnection("A").valueOr(-1);
    QComboBox combo;
    // Unlike the account combo, this fill keeps the existing "all" item and appends after it.
    combo.addItem("all", -1);
    FillConnectionCombo(combo);
    QCOMPARE(combo.count(), 3);
    // "A", added second, is listed first, and "b & <c>" keeps its characters as stored.
    QCOMPARE(combo.itemText(1), QStringLiteral("A"));
    QCOMPARE(combo.itemData(1).toInt(), a);
    QCOMPARE(combo.itemText(2), QStringLiteral("b & <c>"));
    QCOMPARE(combo.itemData(2).toInt(), b);
}

// QTEST_MAIN builds a QApplication here, which the widget dialogs in these tests need.
QTEST_MAIN(AccountDialogsTest)
#include "account_dialogs_test.moc"
