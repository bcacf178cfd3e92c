// The field editor on a configuration database of its own: simulation on a stored sample and what OK
// and Cancel keep, the grid read back, the focus column, a refused save, and a hostile stored sample.
#include "PageProbe.h"
#include "PageTestMain.h"

#include "app/AppSettings.h"
#include "base/LanguageTexts.h"
#include "base/UrlOpener.h"
#include "pages/SamplePage.h"
#include "startup/LoadSettings.h"
#include "store/AccountRecords.h"
#include "store/CTAVROLIN_CONNECTS.h"
#include "store/ConfigDatabase.h"
#include "store/ConnectionFields.h"
#include "store/ConnectionRecords.h"
#include "store/StoredText.h"
#include "support/LoopbackPorts.h"
#include "support/SqlProbe.h"
#include "support/TempHome.h"
#include "support/TestLanguageFile.h"
#include "ui/EditFields.h"
#include "ui/PageView.h"
#include "ui/SampleResultDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTreeWidget>

#include <memory>

namespace {

int g_opened = 0;
QStringList g_openedAddresses;

// Reads the field map back from the database, so checks see what was saved and not what an open
// editor holds in memory.
FieldMap storedMap(int connection)
{
    FieldMap map;
    map.Load(GetConnectionFields(connection));
    return map;
}

// Reads the connection's row and decodes its stored sample. A row that cannot be read gives "?",
// which cannot match a real sample page in a comparison.
QString storedSample(int connection)
{
    CTAVROLIN_CONNECTS row(configDatabase());
    return row.ReadById(connection) ? LoadTextFromBinary(row.m_SAMPLEMESSAGE) : QStringLiteral("?");
}

}  // namespace

// Each test runs on a configuration database of its own, made in init under a fresh temporary
// home. Editor callbacks are recorded in m_results and m_messages rather than shown, so no test
// blocks on a modal box.
class EditFieldsTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void proposalsAreKeptOnOkAndDroppedOnCancel();
    void anAttachmentSourceClearsTheStartMarker();
    void theFocusColumnIsShownAlone();
    void enterInACellEndsOnlyThatEdit();
    void aRefusedSaveKeepsTheEditorOpen();
    void aFailedReloadKeepsTheStoredSample();
    void aHostileStoredSampleIsShownAsText();
    void resultDialogsShowEachTextInItsPlace();

private:
    // An editor on the stored map and sample; its result dialogs and boxes are counted.
    std::unique_ptr<EditFields> openEditor(const QString& focus = {});

    // cleanup closes the configuration database before this home is reset.
    std::unique_ptr<TempHome> m_home;
    // Id of the connection made in init; -1 if AddConnection failed.
    int m_connection = -1;
    // Every form handed to the editor's showResult, in call order.
    QList<SampleResultDialog::Form> m_results;
    // Every message the editor wanted to show, recorded as "text|caption".
    QStringList m_messages;
};

// Builds connection "c" with an IMAP SSL account on port 993, two field columns "Order" and "Name"
// (indices 0 and 1 in the tests), and a sample page whose body holds "Order: 42\nName: Ann". The
// proposal checks depend on that body.
void EditFieldsTest::init()
{
    m_home = std::make_unique<TempHome>();
    m_home->installShippedResources();
    QVERIFY(writeTestLanguageFile(m_home->resDir() + "/english.lang"));
    appSettings().reset();
    // LoadSettings returns a value only on failure, so an empty result means the settings loaded.
    QVERIFY(!LoadSettings(appSettings()).has_value());
    m_connection = AddConnection("c").valueOr(-1);
    const int account = InsertAccount(NewAccount{"anna@example.org", "imap.example.org", ServerType::ImapSsl, 993}).valueOr(-1);
    QVERIFY(SetConnectionAccount(m_connection, account, "*").ok());
    FieldMap map;
    // Both columns are built the same way and differ only in name, so any difference in what the
    // tests see comes from the sample text.
    for (const char* name : {"Order", "Name"})
        map.AppendColumn(FieldColumn{1, 50, 0, 12, 0, name});
    QVERIFY(SetConnectionFields(m_connection, map.Save()).ok());
    // The three strings go into the sample's header places; the hostile-sample test puts markup in
    // place of the first one, the sender.
    QVERIFY(SetConnectionSampleMessage(m_connection, BuildSamplePage({"a", "b", "c"}, "Order: 42\nName: Ann")).ok());
    m_results.clear();
    m_messages.clear();
    g_opened = 0;
    // The opener only counts its calls, so nothing outside the test is opened.
    setUrlOpener([](const QString&) { ++g_opened; });
}

// The URL opener is reset first, and the database is closed before the temporary home is removed
// beneath it.
void EditFieldsTest::cleanup()
{
    setUrlOpener(nullptr);
    configDatabase().close();
    languageTexts().clear();
    appSettings().reset();
    m_home.reset();
}

// Builds the editor input from a fresh read of the connection row: the stored map, the decoded
// sample and the focus column name. The editor's message and result hooks are redirected into the
// test's lists.
std::unique_ptr<EditFields> EditFieldsTest::openEditor(const QString& focus)
{
    CTAVROLIN_CONNECTS row(configDatabase());
    row.ReadById(m_connection);
    FieldEditorInput input{m_connection, storedMap(m_connection), LoadTextFromBinary(row.m_SAMPLEMESSAGE), focus};
    auto editor = std::make_unique<EditFields>(appSettings(), input);
    editor->showResult = [this](SampleResultDialog::Form form) { m_results << form; };
    editor->showMessage = [this](const QString& text, const QString& caption, MessageIcon) {
        m_messages << text + "|" + caption;
    };
    return editor;
}

// ShowFirstSample proposes start markers from the body "Order: 42 / Name: Ann" and reports Found
// once. Cancel must leave the stored field text unchanged. OK must store both markers and the
// sample, whose stored form writes the space as "&nbsp;".
void EditFieldsTest::proposalsAreKeptOnOkAndDroppedOnCancel()
{
    const QString before = GetConnectionFields(m_connection);
    auto cancelled = openEditor();
    cancelled->ShowFirstSample();
    QCOMPARE(cancelled->startMarkerEditor(0)->text(), QStringLiteral("Order:"));
    QCOMPARE(cancelled->startMarkerEditor(1)->text(), QStringLiteral("Name:"));
    QCOMPARE(m_results, QList<SampleResultDialog::Form>({SampleResultDialog::Form::Found}));
    cancelled->reject();
    QCOMPARE(GetConnectionFields(m_connection), before);

    // A second editor reads the still unchanged database, so its proposals start from the same
    // state the cancelled one had.
    auto confirmed = openEditor();
    confirmed->ShowFirstSample();
    confirmed->accept();
    QCOMPARE(confirmed->result(), int(QDialog::Accepted));
    QCOMPARE(storedMap(m_connection).m_fields.at(0).rule.startMarker, QStringLiteral("Order:"));
    QCOMPARE(storedMap(m_connection).m_fields.at(1).rule.startMarker, QStringLiteral("Name:"));
    QVERIFY(storedSample(m_connection).contains("Order:&nbsp;42"));
    QVERIFY(m_messages.isEmpty());
}

// Choosing the AttachmentName+30 source for "Name" means the text typed as its start marker is
// dropped on OK, both in the store and in the cell. The "Order" marker typed with spaces around it
// is stored trimmed to "Order:".
void EditFieldsTest::anAttachmentSourceClearsTheStartMarker()
{
    auto editor = openEditor();
    QComboBox* source = editor->sourceEditor(1);
    // findData looks the entry up by its item data, the mode value, not by its position in the
    // combo box.
    source->setCurrentIndex(source->findData(FieldMode::AttachmentName + 30));
    editor->startMarkerEditor(1)->setText(QStringLiteral("Name:"));
    editor->startMarkerEditor(0)->setText(QStringLiteral("  Order: "));
    editor->accept();
    const FieldMap stored = storedMap(m_connection);
    QCOMPARE(stored.m_fields.at(1).rule.mode, FieldMode::AttachmentName + 30);
    QCOMPARE(stored.m_fields.at(1).rule.startMarker, QString());
    QCOMPARE(editor->startMarkerEditor(1)->text(), QString());
    QCOMPARE(stored.m_fields.at(0).rule.startMarker, QStringLiteral("Order:"));
}

// A focus column name expands only that column's group and makes it the grid's current item.
// Without a focus, every group stays open.
void EditFieldsTest::theFocusColumnIsShownAlone()
{
    auto editor = openEditor(QStringLiteral("Name"));
    QVERIFY(!editor->group(0)->isExpanded());
    QVERIFY(editor->group(1)->isExpanded());
    QCOMPARE(editor->grid()->currentItem(), editor->group(1));
    auto all = openEditor();
    QVERIFY(all->group(0)->isExpanded() && all->group(1)->isExpanded());
}

// Enter confirms the cell's text: the editor stays open and nothing is saved until OK.
void EditFieldsTest::enterInACellEndsOnlyThatEdit()
{
    const QString before = GetConnectionFields(m_connection);
    auto editor = openEditor();
    // The window must be active before the cells can take keyboard focus, so the keys reach the
    // cell and not some other window.
    editor->show();
    QVERIFY(QTest::qWaitForWindowActive(editor.get()));
    const std::pair<const char*, QWidget*> cells[] = {{"start marker", editor->startMarkerEditor(0)},
                                                      {"end marker", editor->endMarkerEditor(0)},
                                                      {"source", editor->sourceEditor(1)}};
    // Three cells, each with Return and then Enter. After each key the focus must be back on the
    // grid, so the next pass starts from a fresh setFocus.
    for (const auto& [name, cell] : cells) {
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            cell->setFocus();
            // Focus is delivered through the event loop, so this waits for it instead of checking
            // at once.
            QTRY_VERIFY2(cell->hasFocus(), name);
            QTest::keyClick(cell, key);
            QVERIFY2(editor->isVisible(), name);
            QVERIFY2(editor->grid()->hasFocus(), name);
        }
    }
    // No key so far accepted the dialog, and the stored fields are unchanged.
    QCOMPARE(editor->result(), int(QDialog::Rejected));
    QCOMPARE(GetConnectionFields(m_connection), before);
    // Enter on the grid itself still presses OK.
    QTest::keyClick(editor->grid(), Qt::Key_Return);
    QVERIFY(!editor->isVisible());
}

// With updates to TAVROLIN_CONNECTS refused, OK shows one message. The message is language text
// 1317, a newline, then the database's error text. The editor stays open and keeps its proposals.
void EditFieldsTest::aRefusedSaveKeepsTheEditorOpen()
{
    auto editor = openEditor();
    editor->show();
    editor->ShowFirstSample();
    // The refusal is set after the proposals exist, so the refusal meets the save made by accept.
    QVERIFY(SqlProbe::refuseUpdates(configDatabase().connectString(), "TAVROLIN_CONNECTS", "refused by the test").ok());
    editor->accept();
    QVERIFY(editor->isVisible());
    QCOMPARE(m_messages.size(), 1);
    QVERIFY(m_messages.first().startsWith(testLanguageText(1317) + "\n"));
    QVERIFY(m_messages.first().contains("refused by the test"));
    // The proposals stay in the grid.
    QCOMPARE(editor->startMarkerEditor(0)->text(), QStringLiteral("Order:"));
}

// A new sample that cannot be had (here: nobody listens on the account's port) does not replace the
// stored one on OK.
void EditFieldsTest::aFailedReloadKeepsTheStoredSample()
{
    // The account points at a loopback port taken from freeLoopbackPort, where nothing in the test
    // listens, over plain IMAP. Loading a new sample must fail.
    const int closed = InsertAccount(NewAccount{"anna@example.org", "127.0.0.1", ServerType::ImapPlain,
                                                int(freeLoopbackPort())})
                           .valueOr(-1);
    QVERIFY(SetConnectionAccount(m_connection, closed, "*").ok());
    const QString before = storedSample(m_connection);
    auto editor = openEditor();
    editor->show();
    editor->StartLoadSample();
    // Waits up to 30 seconds for the single message that reports the failed load.
    QTRY_COMPARE_WITH_TIMEOUT(m_messages.size(), 1, 30000);
    editor->accept();
    // OK still closes the editor, but the stored sample stays byte for byte what it was.
    QVERIFY(!editor->isVisible());
    QCOMPARE(storedSample(m_connection), before);
}

// The markup's image and link point at a loopback listener, so any fetch the page made would reach
// it. The page must run no script, create no h1, img, a or script element, and show the markup as
// literal text. A second pass puts the markup outside the header places and expects it not shown
// at all.
void EditFieldsTest::aHostileStoredSampleIsShownAsText()
{
    QTcpServer listener;
    QVERIFY(listener.listen(QHostAddress::LocalHost));
    const QString address = QStringLiteral("http://127.0.0.1:%1/").arg(listener.serverPort());
    // Markup at the sender's place of the header and a fake notice in front of it, as an imported sample
    // might hold them.
    const QString markup = QStringLiteral("<h1>Delete connection</h1><img src=\"%1x.png\"><a href=\"%1link\">link</a>"
                                          "<script>document.title='ran'</script>").arg(address);
    QString hostile = BuildSamplePage({"FROMVALUE", "b", "c"}, "Order: 1");
    hostile.replace(QStringLiteral("FROMVALUE"), markup);
    QVERIFY(SetConnectionSampleMessage(m_connection, hostile).ok());
    auto editor = openEditor();
    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
    // The spy is set before ShowFirstSample so the load's finished signal cannot be missed.
    QSignalSpy loaded(editor->pageView(), &QWebEngineView::loadFinished);
    editor->ShowFirstSample();
    QVERIFY(loaded.wait(20000));
    QVERIFY(evaluateInPage(editor->pageView()->page(), "document.title").toString() != "ran");
    QCOMPARE(evaluateInPage(editor->pageView()->page(), "document.querySelectorAll('h1, img, a, script').length").toInt(), 0);
    // The markup appears verbatim in the body text, so it was escaped rather than silently
    // dropped.
    QVERIFY(evaluateInPage(editor->pageView()->page(), "document.body.innerText").toString().contains(markup));

    // Markup outside the header's places is not shown at all.
    hostile.replace(QStringLiteral("<div class=\"head\">"), markup + QStringLiteral("<div class=\"head\">"));
    QVERIFY(SetConnectionSampleMessage(m_connection, hostile).ok());
    // The assignment destroys the first editor; the new one reads the rewritten sample.
    editor = openEditor();
    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
    QSignalSpy loadedAgain(editor->pageView(), &QWebEngineView::loadFinished);
    editor->ShowFirstSample();
    QVERIFY(loadedAgain.wait(20000));
    QVERIFY(!evaluateInPage(editor->pageView()->page(), "document.body.innerText").toString().contains("Delete connection"));
    QVERIFY(evaluateInPage(editor->pageView()->page(), "document.body.innerText").toString().contains("Order"));
    // No link in either page went through the URL opener.
    QCOMPARE(g_opened, 0);
    // A connection of the test's own, made now, is the first the listener takes: the pages made none.
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, listener.serverPort());
    QVERIFY(probe.waitForConnected(10000));
    QVERIFY(listener.waitForNewConnection(10000));
    QTcpSocket* first = listener.nextPendingConnection();
    QVERIFY(first);
    // The listener's first pending connection comes from the probe's own port, so neither page had
    // connected to it.
    QCOMPARE(first->peerPort(), probe.localPort());
}

namespace {

// Returns the text of the widget in column 1 of a grid row when that widget is a label or a push
// button, and an empty string for any other widget.
QString textAt(QGridLayout& grid, int row)
{
    QWidget* widget = grid.itemAtPosition(row, 1)->widget();
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text();
    auto* button = qobject_cast<QPushButton*>(widget);
    return button ? button->text() : QString();
}

}  // namespace

// For each result form, checks the caption, a single button with the OK text, the intro label at
// layout position 0, and the six texts of column 1 in the grid at position 1. It also checks that
// the two help buttons open, in order, the addresses stored in their slots.
void EditFieldsTest::resultDialogsShowEachTextInItsPlace()
{
    struct Form
    {
        SampleResultDialog::Form form;
        int caption, ok, intro;
        QList<int> column;  // title, text, help, second title, second text, second help
        int helpAddress, help2Address;
    };
    // Every number is a language text slot; the expected strings come from testLanguageText for
    // that slot.
    const Form forms[] = {
        {SampleResultDialog::Form::Found, 477, 478, 479, {480, 481, 482, 484, 485, 486}, 483, 487},
        {SampleResultDialog::Form::NoneFound, 490, 491, 493, {494, 495, 496, 498, 499, 500}, 497, 501},
    };
    // Replaces the counting opener from init with one that records addresses; cleanup resets it.
    setUrlOpener([](const QString& address) { g_openedAddresses << address; });
    for (const Form& f : forms) {
        for (int slot : {f.helpAddress, f.help2Address})
            languageTexts().setText(slot, QStringLiteral("https://help.example/%1").arg(slot));
        SampleResultDialog dialog(f.form);
        QCOMPARE(dialog.windowTitle(), testLanguageText(f.caption));
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        QCOMPARE(buttons->buttons().size(), 1);
        QCOMPARE(buttons->buttons().constFirst()->text(), testLanguageText(f.ok));
        QCOMPARE(qobject_cast<QLabel*>(dialog.layout()->itemAt(0)->widget())->text(), testLanguageText(f.intro));
        auto* grid = qobject_cast<QGridLayout*>(dialog.layout()->itemAt(1)->layout());
        QVERIFY(grid);
        for (int row = 0; row < f.column.size(); ++row)
            QCOMPARE(textAt(*grid, row), testLanguageText(f.column[row]));
        g_openedAddresses.clear();
        dialog.helpButton()->click();
        dialog.secondHelpButton()->click();
        QCOMPARE(g_openedAddresses, QStringList({QStringLiteral("https://help.example/%1").arg(f.helpAddress),
                                      QStringLiteral("https://help.example/%1").arg(f.help2Address)}));
    }
}

TAVROLIN_PAGE_QTEST_MAIN(EditFieldsTest)
#include "edit_fields_test.moc"
