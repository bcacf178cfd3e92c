// The connection wizard's dialogs: names and folders as tables of cases, the old-message choice, and the
// account and filter dialog on a real configuration database with the account adding of the pages.
#include "app/AppSettings.h"
#include "base/LanguageTexts.h"
#include "pages/AccountEditing.h"
#include "startup/LoadSettings.h"
#include "store/AccountRecords.h"
#include "store/ConfigDatabase.h"
#include "store/ConfigSchema.h"
#include "store/ConnectionFields.h"
#include "store/ConnectionRecords.h"
#include "support/FakePageContext.h"
#include "support/TempHome.h"
#include "support/TestLanguageFile.h"
#include "ui/CreateConnection.h"
#include "ui/EditConnectionAccount.h"
#include "ui/EditConnectionImapSource.h"
#include "ui/EditConnectionName.h"
#include "ui/EditConnectionOldMessages.h"
#include "EventOrder.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <memory>

namespace {

// Returns the test language file's text for a slot, so titles and messages are compared with
// whatever that file holds rather than with literal strings.
QString text(int slot)
{
    return testLanguageText(slot);
}

// What a dialog showed and saved.
struct Record
{
    // Each shown message is stored as its text and caption joined by "|", so one list comparison
    // checks both and their order; the icon is ignored.
    QStringList messages;  // "text|caption"
    // Every value handed to the save callback, in call order; a refused OK leaves it untouched,
    // and a failed save still adds its value.
    QStringList saved;
    // What every save returns; tests set a failure here to make the dialog see a store that did
    // not work.
    Status answer = Status::success();

    // The closure captures this, so the Record must outlive the dialog using it; each test
    // declares it before the dialog for that reason.
    ConnectionDialog::MessageShow show()
    {
        return [this](const QString& t, const QString& caption, MessageIcon) { messages << t + "|" + caption; };
    }
    PageContext::TextSave save()
    {
        return [this](const QString& value) {
            saved << value;
            return answer;
        };
    }
};

// The dialog shown, OK clicked: whether it closed with OK.
bool clickOk(ConnectionDialog& dialog)
{
    // OK counts only when the dialog is both Accepted and hidden, so a dialog that refuses and
    // stays open reads as false.
    dialog.show();
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    return dialog.result() == QDialog::Accepted && !dialog.isVisible();
}

// The stored filter when no list box is checked: sender and subject hold "*", the ignore list is
// empty.
const QString kAllBoxesOff = "<SENDER>*</SENDER><SUBJECT>*</SUBJECT><IGNORE></IGNORE>";

}  // namespace

// Each test gets a fresh temporary home, language file, settings and one connection from init, and
// cleanup takes them down again.
class ConnectionDialogsTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void names_data();
    void names();
    void aFailedSaveIsShownAndTheDialogStaysOpen();
    void imapFolders_data();
    void imapFolders();
    void defaultSavesTheInboxWhateverTheEditHolds();
    void oldMessagesKeepAndDeleteEmptyTheFolder();
    void oldMessagesMoveWithoutFolderWarnsButSaves();
    void oldMessagesRefuseAFolderThatCannotBeStored();
    void filterWithEveryBoxOffStoresTheEmptyForm();
    void filterTextsAreStoredEscapedAndShownRaw();
    void aStoredStarOpensUncheckedAndDisabled();
    void okWithoutAnAccountIsRefused();
    void aSingleAccountIsShownChosen();
    void typingReplacesTheProposedName();
    void anAddedAccountIsListedAndChosen();
    void aCancelledAddLeavesNoAccount();
    void withoutAccountsTheAddStartsOnce();
    void filterListsKeepTheirLimit();

private:
    // Owns the temporary directory; cleanup resets it only after the database is closed.
    std::unique_ptr<TempHome> m_home;
    // Reset in init so account detection and edit callbacks set by one test never reach the next.
    FakePageContext m_window;
    // Id of the "Orders" connection made in init; stays -1 until then, and init requires a
    // positive id.
    int m_connection = -1;
};

void ConnectionDialogsTest::init()
{
    // The language file is written before settings load so the loaded texts are the test ones.
    m_home = std::make_unique<TempHome>();
    QVERIFY(writeTestLanguageFile(m_home->resDir() + "/english.lang"));
    appSettings().reset();
    // The optional holds something only when loading failed, so an empty one is required.
    QVERIFY(!LoadSettings(appSettings()).has_value());
    // Added only after settings load; valueOr(-1) turns a failed insert into -1, which the next
    // check refuses.
    m_connection = AddConnection("Orders").valueOr(-1);
    QVERIFY(m_connection > 0);
    m_window = FakePageContext();
}

void ConnectionDialogsTest::cleanup()
{
    // The database is closed before the home is removed, and texts and settings are cleared so the
    // next init loads everything afresh.
    configDatabase().close();
    languageTexts().clear();
    appSettings().reset();
    m_home.reset();
}

void ConnectionDialogsTest::names_data()
{
    // The dialog under test is the create dialog when true, the rename dialog otherwise.
    QTest::addColumn<bool>("create");
    QTest::addColumn<QString>("typed");
    // An empty expected value means OK is refused and nothing is saved.
    QTest::addColumn<QString>("saved");    // empty: refused
    // A refusal of 0 means no message is expected.
    QTest::addColumn<int>("refusal");      // the message's slot
    // Blanks and tabs are trimmed before saving: "  Orders 2 \t" is saved as "Orders 2".
    QTest::newRow("trimmed") << false << "  Orders 2 \t" << "Orders 2" << 0;
    QTest::newRow("new, trimmed") << true << " New " << "New" << 0;
    QTest::newRow("empty") << false << "" << "" << 159;
    QTest::newRow("new, blanks only") << true << "   " << "" << 176;
    // The leading blank does not get the placeholder through, so the check is on the trimmed text.
    QTest::newRow("placeholder") << false << " " + kNewRowPlaceholder << "" << 1326;
    QTest::newRow("new, placeholder") << true << kNewRowPlaceholder << "" << 1326;
    // 255 characters are saved and 256 refused, so the limit lies between them; a line break is
    // refused with the same message.
    QTest::newRow("255 characters") << false << QString(255, 'n') << QString(255, 'n') << 0;
    QTest::newRow("256 characters") << false << QString(256, 'n') << "" << 1325;
    QTest::newRow("5000 characters") << true << QString(5000, 'n') << "" << 1325;
    QTest::newRow("line break") << false << "a\nb" << "" << 1325;
    // Markup, ampersands, quotes and hash placeholders are saved as typed, with no escaping.
    QTest::newRow("markup, quotes, placeholders") << false << "<b>A&B</b> \"#NAME1#\"" << "<b>A&B</b> \"#NAME1#\"" << 0;
}

void ConnectionDialogsTest::names()
{
    QFETCH(bool, create);
    QFETCH(QString, typed);
    QFETCH(QString, saved);
    QFETCH(int, refusal);
    Record record;
    std::unique_ptr<EditConnectionName> dialog;
    // CreateConnection is held through an EditConnectionName pointer, so both dialogs are driven
    // through the same members.
    if (create)
        dialog = std::make_unique<CreateConnection>("proposed", record.save());
    else
        dialog = std::make_unique<EditConnectionName>("old", record.save());
    // The two dialogs differ in title slot and, below, in the caption of their refusal messages.
    QCOMPARE(dialog->windowTitle(), text(create ? 172 : 155));
    QCOMPARE(dialog->nameEdit()->text(), create ? QString("proposed") : QString("old"));
    // Replacing showMessage routes messages into the record instead of a message box, so no modal
    // box blocks the test.
    dialog->showMessage = record.show();
    dialog->nameEdit()->setText(typed);
    // The dialog closes exactly when a value is expected, and then saves it once.
    QCOMPARE(clickOk(*dialog), !saved.isEmpty());
    QCOMPARE(record.saved, saved.isEmpty() ? QStringList() : QStringList({saved}));
    const int caption = create ? 177 : 160;
    QCOMPARE(record.messages, refusal ? QStringList({text(refusal) + "|" + text(caption)}) : QStringList());
}

void ConnectionDialogsTest::aFailedSaveIsShownAndTheDialogStaysOpen()
{
    Record record;
    // The save reports failure, so the dialog must show the error and stay open.
    record.answer = Status::failure("disk full");
    EditConnectionName dialog("old", record.save());
    dialog.showMessage = record.show();
    dialog.nameEdit()->setText("new");
    QVERIFY(!clickOk(dialog));
    QVERIFY(dialog.isVisible());
    // The message joins the slot text, a line break and the error text from the failed status.
    QCOMPARE(record.messages, QStringList({text(1317) + "\ndisk full|" + text(1300)}));
    record.answer = Status::success();
    QVERIFY(clickOk(dialog));
    // The failed attempt also called save, so "new" appears once for each OK.
    QCOMPARE(record.saved, QStringList({"new", "new"}));
}

void ConnectionDialogsTest::imapFolders_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("saved");
    QTest::newRow("trimmed") << "  Archive/2024 " << true << "Archive/2024";
    // A blank folder is accepted and saved as the empty string.
    QTest::newRow("empty is the inbox") << "   " << true << "";
    QTest::newRow("markup and quotes") << "<i>\"a&b\" #NAME#" << true << "<i>\"a&b\" #NAME#";
    // A line break or an overlong folder is refused with one message and no save.
    QTest::newRow("line break") << "In\r\nbox" << false << "";
    QTest::newRow("5000 characters") << QString(5000, 'f') << false << "";
}

void ConnectionDialogsTest::imapFolders()
{
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QFETCH(QString, saved);
    Record record;
    // The dialog opens with the folder it was given in its edit.
    EditConnectionImapSource dialog("INBOX", record.save());
    dialog.showMessage = record.show();
    QCOMPARE(dialog.folderEdit()->text(), QString("INBOX"));
    dialog.folderEdit()->setText(typed);
    QCOMPARE(clickOk(dialog), accepted);
    QCOMPARE(record.saved, accepted ? QStringList({saved}) : QStringList());
    QCOMPARE(record.messages, accepted ? QStringList() : QStringList({text(1327) + "|" + text(623)}));
}

// The default button accepts and saves the empty string even though the edit held another folder,
// and it empties the edit too.
void ConnectionDialogsTest::defaultSavesTheInboxWhateverTheEditHolds()
{
    Record record;
    EditConnectionImapSource dialog("Archive", record.save());
    dialog.show();
    QTest::mouseClick(dialog.defaultButton(), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(record.saved, QStringList({""}));
    QCOMPARE(dialog.folderEdit()->text(), QString());
}

void ConnectionDialogsTest::oldMessagesKeepAndDeleteEmptyTheFolder()
{
    // Mode 0 and mode 1 are the two choices that need no folder; mode 2 is the one that enables
    // the folder edit.
    for (const int mode : {0, 1}) {
        // A sentinel that no real save produces, so a missing save fails the comparison.
        OldMessageSetting saved{-1, "(none)"};
        EditConnectionOldMessages dialog({mode, "Done"}, [&saved](const OldMessageSetting& s) {
            saved = s;
            return Status::success();
        });
        dialog.show();
        QVERIFY(dialog.choice(mode)->isChecked());
        // The stored "Done" is not shown under a mode that takes no folder.
        QCOMPARE(dialog.folderEdit()->text(), QString());
        QVERIFY(!dialog.folderEdit()->isEnabled());
        // Move, a folder typed, keep, move again: the folder is gone.
        dialog.choice(2)->click();
        QVERIFY(dialog.folderEdit()->isEnabled());
        dialog.folderEdit()->setText("Typed");
        dialog.choice(mode)->click();
        dialog.choice(2)->click();
        QCOMPARE(dialog.folderEdit()->text(), QString());
        dialog.choice(mode)->click();
        QVERIFY(!dialog.choice(2)->isChecked());
        QVERIFY(clickOk(dialog));
        // The folder is saved empty, so the stored "Done" is dropped once the mode has no use for
        // it.
        QCOMPARE(saved, (OldMessageSetting{mode, ""}));
    }
}

void ConnectionDialogsTest::oldMessagesMoveWithoutFolderWarnsButSaves()
{
    Record record;
    OldMessageSetting saved{-1, "(none)"};
    EditConnectionOldMessages dialog({2, "Done"}, [&saved](const OldMessageSetting& s) {
        saved = s;
        return Status::success();
    });
    dialog.showMessage = record.show();
    dialog.show();
    QCOMPARE(dialog.folderEdit()->text(), QString("Done"));
    // Blanks trim to an empty folder under the move choice: a warning is shown, yet the setting is
    // saved with mode 2 and no folder.
    dialog.folderEdit()->setText("  ");
    QVERIFY(clickOk(dialog));
    QCOMPARE(saved, (OldMessageSetting{2, ""}));
    QCOMPARE(record.messages, QStringList({text(1328) + "|" + text(389)}));
}

void ConnectionDialogsTest::oldMessagesRefuseAFolderThatCannotBeStored()
{
    Record record;
    int saves = 0;
    // The counter proves that no refused folder reaches the store.
    EditConnectionOldMessages dialog({2, ""}, [&saves](const OldMessageSetting&) {
        ++saves;
        return Status::success();
    });
    dialog.showMessage = record.show();
    // A line break and 256 characters are both refused; the dialog stays open, so the same dialog
    // takes the second attempt.
    for (const QString& folder : {QString("a\nb"), QString(256, 'x')}) {
        dialog.folderEdit()->setText(folder);
        QVERIFY(!clickOk(dialog));
    }
    QCOMPARE(saves, 0);
    // One identical message per refusal.
    QCOMPARE(record.messages, QStringList(2, text(1327) + "|" + text(389)));
}

void ConnectionDialogsTest::filterWithEveryBoxOffStoresTheEmptyForm()
{
    // valueOr(-1) turns a failed insert into -1, which SetConnectionAccount is then given.
    const int account = InsertAccount({"anna@example.org", "imap.example.org", ServerType::ImapSsl, 993}).valueOr(-1);
    // All three lists stored with text, so each box opens checked.
    QVERIFY(SetConnectionAccount(m_connection, account, "<SENDER>a</SENDER><SUBJECT>b</SUBJECT><IGNORE>c</IGNORE>"));
    // An empty add callback: no account adding is possible in this dialog.
    EditConnectionAccount dialog(m_connection, {});
    for (const auto list : {EditConnectionAccount::Sender, EditConnectionAccount::Subject, EditConnectionAccount::Ignore}) {
        QVERIFY(dialog.listBox(list)->isChecked());
        dialog.show();
        // Unchecking a box disables its edit; the text left in the edit is not stored.
        dialog.listBox(list)->click();
        QVERIFY(!dialog.listEdit(list)->isEnabled());
    }
    QCOMPARE(dialog.accountBox()->currentData().toInt(), account);
    QVERIFY(clickOk(dialog));
    int accountId = 0;
    QString filter;
    // Reads the stored account and filter back through out-parameters.
    GetConnectionAccount(m_connection, accountId, filter);
    QCOMPARE(accountId, account);
    QCOMPARE(filter, kAllBoxesOff);
}

void ConnectionDialogsTest::filterTextsAreStoredEscapedAndShownRaw()
{
    QVERIFY(InsertAccount({"anna@example.org", "imap.example.org", ServerType::ImapSsl, 993}).ok());
    {
        EditConnectionAccount dialog(m_connection, {});
        dialog.show();
        // With one account the first entry is chosen explicitly before OK.
        dialog.accountBox()->setCurrentIndex(0);
        for (const auto list : {EditConnectionAccount::Sender, EditConnectionAccount::Ignore})
            dialog.listBox(list)->click();
        dialog.listEdit(EditConnectionAccount::Sender)->setPlainText("a&b");
        dialog.listEdit(EditConnectionAccount::Ignore)->setPlainText("<SUBJECT>#NAME#\n\"x\"");
        QVERIFY(clickOk(dialog));
    }
    int accountId = 0;
    QString filter;
    GetConnectionAccount(m_connection, accountId, filter);
    // Ampersands and angle brackets are escaped when stored, while hashes, quotes and line breaks
    // stay as typed; the unchecked subject is stored as "*".
    QCOMPARE(filter, QString("<SENDER>a&amp;b</SENDER><SUBJECT>*</SUBJECT><IGNORE>&lt;SUBJECT&gt;#NAME#\n\"x\"</IGNORE>"));
    EditConnectionAccount reopened(m_connection, {});
    // A reopened dialog shows the unescaped text, so storing and reading give back what was typed.
    QCOMPARE(reopened.listEdit(EditConnectionAccount::Sender)->toPlainText(), QString("a&b"));
    QCOMPARE(reopened.listEdit(EditConnectionAccount::Ignore)->toPlainText(), QString("<SUBJECT>#NAME#\n\"x\""));
    QVERIFY(reopened.listBox(EditConnectionAccount::Ignore)->isChecked());
}

void ConnectionDialogsTest::aStoredStarOpensUncheckedAndDisabled()
{
    // A star with blanks round it reads like a bare star, and a blank-only ignore list reads as
    // empty; the account id -1 matches no account.
    QVERIFY(SetConnectionAccount(m_connection, -1, "<SENDER>*</SENDER><SUBJECT> * </SUBJECT><IGNORE> </IGNORE>"));
    QVERIFY(InsertAccount({"anna@example.org", "imap.example.org", ServerType::ImapSsl, 993}).ok());
    EditConnectionAccount dialog(m_connection, {});
    for (const auto list : {EditConnectionAccount::Sender, EditConnectionAccount::Subject}) {
        QVERIFY(!dialog.listBox(list)->isChecked());
        QVERIFY(!dialog.listEdit(list)->isEnabled());
        QCOMPARE(dialog.listEdit(list)->toPlainText(), QString("*"));
    }
    QVERIFY(!dialog.listBox(EditConnectionAccount::Ignore)->isChecked());
    QCOMPARE(dialog.accountBox()->currentIndex(), 0);  // the single account, shown chosen
}

void ConnectionDialogsTest::okWithoutAnAccountIsRefused()
{
    QVERIFY(InsertAccount({"anna@example.org", "imap.example.org", ServerType::ImapSsl, 993}).ok());
    QVERIFY(InsertAccount({"zoe@example.org", "imap.example.org", ServerType::ImapSsl, 993}).ok());
    // 999 matches neither account, so no entry can be preselected.
    QVERIFY(SetConnectionAccount(m_connection, 999, "<SENDER>keep</SENDER>"));
    Record record;
    EditConnectionAccount dialog(m_connection, {});
    dialog.showMessage = record.show();
    // With two accounts and no match nothing is chosen, unlike the single-account case.
    QCOMPARE(dialog.accountBox()->currentIndex(), -1);
    QVERIFY(!clickOk(dialog));
    QVERIFY(dialog.isVisible());
    // OK is refused with a message, and the stored account and filter below stay exactly as they
    // were.
    QCOMPARE(record.messages, QStringList({text(551) + "|" + text(550)}));
    int accountId = 0;
    QString filter;
    GetConnectionAccount(m_connection, accountId, filter);
    QCOMPARE(accountId, 999);
    QCOMPARE(filter, QString("<SENDER>keep</SENDER>"));
}

void ConnectionDialogsTest::aSingleAccountIsShownChosen()
{
    const int anna = InsertAccount({"anna@example.org", "imap.example.org", ServerType::ImapSsl, 993}).valueOr(-1);
    EditConnectionAccount dialog(m_connection, {});
    // An entry reads as the slot 20 text, one blank and the account's address.
    QCOMPARE(dialog.accountBox()->currentText(), text(20) + " anna@example.org");
    QVERIFY(clickOk(dialog));
    int accountId = 0;
    QString filter;
    GetConnectionAccount(m_connection, accountId, filter);
    QCOMPARE(accountId, anna);
}

// The dialogs open with the name selected, so that what the user types replaces it.
void ConnectionDialogsTest::typingReplacesTheProposedName()
{
    // Run for both dialogs; the create dialog gets a long proposed name to make the replacement
    // visible.
    for (const bool create : {true, false}) {
        Record record;
        std::unique_ptr<EditConnectionName> dialog;
        if (create)
            dialog = std::make_unique<CreateConnection>("Connection 12/14/2026 04:46:55", record.save());
        else
            dialog = std::make_unique<EditConnectionName>("old", record.save());
        dialog->show();
        // Focus only reaches a widget of an active window, so the check waits for activation
        // first.
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        QCOMPARE(QApplication::focusWidget(), dialog->nameEdit());
        // The edit ends holding only the typed text, which happens only if the name was selected
        // on opening.
        QTest::keyClicks(dialog->nameEdit(), "Webshop orders");
        QCOMPARE(dialog->nameEdit()->text(), QStringLiteral("Webshop orders"));
    }
}

void ConnectionDialogsTest::anAddedAccountIsListedAndChosen()
{
    QVERIFY(InsertAccount({"zoe@example.org", "imap.example.org", ServerType::ImapSsl, 993}).ok());
    // Detection is faked to propose a new account, and editAccount completes it with a user and
    // password; returning it rather than nullopt means the user confirmed.
    m_window.detected = NewAccount{"bert@example.org", "imap.example.org", ServerType::ImapSsl, 993};
    m_window.editAccount = [](AccountSettings account) -> std::optional<AccountSettings> {
        account.user = "bert";
        account.password = "pw";
        return account;
    };
    // The add callback runs the pages' account adding against the fake context and returns its
    // result to the dialog.
    EditConnectionAccount dialog(m_connection, [this] { return AddAccountWithDialogs(m_window); });
    // One account already exists before the add.
    QCOMPARE(dialog.accountBox()->count(), 1);
    dialog.show();
    QTest::mouseClick(dialog.addButton(), Qt::LeftButton);
    QCOMPARE(dialog.accountBox()->count(), 2);
    // After adding, the list grows to two and the new account becomes the chosen entry.
    QCOMPARE(dialog.accountBox()->currentText(), text(20) + " bert@example.org");
    QVERIFY(clickOk(dialog));
    int accountId = 0;
    QString filter;
    GetConnectionAccount(m_connection, accountId, filter);
    // OK stores the added account's id, checked here through its address.
    QCOMPARE(GetAccountEmail(accountId), QString("bert@example.org"));
}

void ConnectionDialogsTest::aCancelledAddLeavesNoAccount()
{
    QVERIFY(InsertAccount({"zoe@example.org", "imap.example.org", ServerType::ImapSsl, 993}).ok());
    // editAccount is left as init reset it, so the add ends without a new account.
    m_window.detected = NewAccount{"bert@example.org", "imap.example.org", ServerType::ImapSsl, 993};
    EditConnectionAccount dialog(m_connection, [this] { return AddAccountWithDialogs(m_window); });
    dialog.show();
    dialog.accountBox()->setCurrentIndex(0);
    QTest::mouseClick(dialog.addButton(), Qt::LeftButton);
    QCOMPARE(dialog.accountBox()->count(), 1);
    // The choice made before the add survives it, and the database still has only the first
    // account.
    QCOMPARE(dialog.accountBox()->currentIndex(), 0);
    QCOMPARE(ReadAccounts(AccountList::All).value().size(), size_t(1));
}

void ConnectionDialogsTest::withoutAccountsTheAddStartsOnce()
{
    int adds = 0;
    // Each call counts one add and returns nullopt, as a cancelled add would.
    EditConnectionAccount dialog(m_connection, [&adds]() -> std::optional<int> {
        ++adds;
        return std::nullopt;
    });
    // With no accounts the dialog is disabled from construction until its own first add has run.
    QVERIFY(!dialog.isEnabled());
    dialog.show();
    // The first add starts by itself after show, not inside it, so the count is awaited.
    QTRY_COMPARE(adds, 1);
    QVERIFY(dialog.isEnabled());
    // A cancelled add leaves the dialog usable with an empty list.
    QCOMPARE(dialog.accountBox()->count(), 0);
    // Nothing starts it again, not even a timer that repeats: a click on the add button does, once each.
    QVERIFY(shorterTimersFired(300));
    QCOMPARE(adds, 1);
    // Each click on the add button starts exactly one more add.
    QTest::mouseClick(dialog.addButton(), Qt::LeftButton);
    QCOMPARE(adds, 2);
}

void ConnectionDialogsTest::filterListsKeepTheirLimit()
{
    QVERIFY(InsertAccount({"anna@example.org", "imap.example.org", ServerType::ImapSsl, 993}).ok());
    EditConnectionAccount dialog(m_connection, {});
    dialog.show();
    dialog.accountBox()->setCurrentIndex(0);
    dialog.listBox(EditConnectionAccount::Subject)->click();
    // 5000 characters are typed, but the edit keeps only kMaxListLength of them.
    dialog.listEdit(EditConnectionAccount::Subject)->setPlainText(QString(5000, 's'));
    QCOMPARE(dialog.listEdit(EditConnectionAccount::Subject)->toPlainText().size(), EditConnectionAccount::kMaxListLength);
    QVERIFY(clickOk(dialog));
    int accountId = 0;
    QString filter;
    GetConnectionAccount(m_connection, accountId, filter);
    // The stored subject holds 4096 characters, so this literal and kMaxListLength must agree for
    // the test to pass.
    QCOMPARE(filter, "<SENDER>*</SENDER><SUBJECT>" + QString(4096, 's') + "</SUBJECT><IGNORE></IGNORE>");
}

QTEST_MAIN(ConnectionDialogsTest)
#include "connection_dialogs_test.moc"
