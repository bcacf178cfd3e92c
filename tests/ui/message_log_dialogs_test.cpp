// The message log's filter and reset dialogs and the timer set-up, on real settings, config.ini,
// autostart entry and configuration database in a private home, with the test language file.
#include "app/AppSettings.h"
#include "app/Autostart.h"
#include "app/IniFile.h"
#include "base/LanguageTexts.h"
#include "engine/EmlLog.h"
#include "startup/LoadSettings.h"
#include "store/CTAVROLIN_EML.h"
#include "store/ConfigDatabase.h"
#include "store/ConnectionRecords.h"
#include "support/SqlProbe.h"
#include "support/TempHome.h"
#include "support/TestLanguageFile.h"
#include "ui/EMLFilter.h"
#include "ui/EMLReset.h"
#include "ui/PeriodPickers.h"
#include "ui/SetupTimer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>

#include <memory>

namespace {

QDateTime at(int day, int hour, int minute, int second)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute, second));
}

// Walks every push button below the dialog and returns the first whose text matches exactly, or
// nullptr when none does, so buttons are found by their language text rather than by their role.
QPushButton* buttonWithText(QDialog& dialog, const QString& text)
{
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

// The heading of the dialog's top row, beside its picture.
QString headingOf(QDialog& dialog)
{
    // Expects the dialog's first layout item to be a nested row; when it is not, top is null and
    // an empty string comes back, so the comparison fails instead of crashing.
    QLayout* top = dialog.layout()->itemAt(0)->layout();
    auto* heading = top ? qobject_cast<QLabel*>(top->itemAt(1)->widget()) : nullptr;
    return heading ? heading->text() : QString();
}

// OK's and Cancel's texts, by their roles.
QStringList okAndCancelOf(QDialog& dialog)
{
    // With no button box an empty list comes back and the comparison fails; the button() calls
    // expect both Ok and Cancel to be present.
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    if (!buttons)
        return {};
    return {buttons->button(QDialogButtonBox::Ok)->text(), buttons->button(QDialogButtonBox::Cancel)->text()};
}

QString labelAt(QGridLayout& grid, int row, int column)
{
    // A cell that holds something other than a label gives an empty string.
    auto* label = qobject_cast<QLabel*>(grid.itemAtPosition(row, column)->widget());
    return label ? label->text() : QString();
}

}  // namespace

// Each slot runs between init() and cleanup(), so every test starts on a new home, freshly loaded
// settings and an empty journal.
class MessageLogDialogsTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void timerAboveTheRangeOpensAsItsTopAndOkWritesIt();
    void okWithTheAutostartBoxClearedRemovesTheEntry();
    void typingReplacesTheMinutesShown();
    void filterTakesConnectionAndBothEndsOfThePeriod();
    void filterAndTimerShowEachTextInItsPlace();
    void resetFromTheEditorKeepsItsConnectionAndCancelIsTheDefault();
    void resetOfAllConnectionsWaitsForAChoice();
    void resetWithASingleConnectionShowsItChosen();
    void aRefusedResetIsShownAndTheDialogStays();

private:
    int addJournalRow(int connectionId, const QDateTime& received) const;

    std::unique_ptr<TempHome> m_home;
};

// The order matters: the resources, language file and config.ini must exist before LoadSettings
// reads them, and appSettings() is reset first so nothing carries over from the previous test.
void MessageLogDialogsTest::init()
{
    m_home = std::make_unique<TempHome>();
    m_home->installShippedResources();
    QVERIFY(writeTestLanguageFile(m_home->resDir() + "/english.lang"));
    // The timer starts at 2000 minutes, above the dialog's range, for the clamping test.
    m_home->writeFile("config/Dravik/Tavrolin/config.ini", "[CONFIG]\nTIMER=2000\n");
    appSettings().reset();
    // LoadSettings returns an empty optional on success.
    QVERIFY(!LoadSettings(appSettings()).has_value());
}

void MessageLogDialogsTest::cleanup()
{
    // The database and the global texts and settings refer to files inside the home, so they are
    // released before the home is deleted.
    configDatabase().close();
    languageTexts().clear();
    appSettings().reset();
    m_home.reset();
}

int MessageLogDialogsTest::addJournalRow(int connectionId, const QDateTime& received) const
{
    // The database lock is held for the whole open, add and update.
    const auto guard = configDatabase().lock();
    CTAVROLIN_EML set(configDatabase());
    set.m_filter = RecordFilter::byId(-1);
    if (!set.Open() || !set.AddNew())
        return -1;
    set.m_CONID = connectionId;
    set.m_RECEIVED = received;
    set.m_MUID = "u";
    set.m_MSGID = "m@x";
    // Returns the new row's id so tests can compare it with rows read back, or -1 when opening,
    // adding or updating fails.
    return set.Update() ? set.m_ID : -1;
}

void MessageLogDialogsTest::timerAboveTheRangeOpensAsItsTopAndOkWritesIt()
{
    QCOMPARE(appSettings().values().m_nTimerMinutes, 2000);
    SetupTimer dialog(appSettings());
    // The spin box tops out at 1440, so the 2000 from config.ini opens clamped to it.
    QCOMPARE(dialog.minutes()->value(), 1440);
    dialog.accept();
    // Reading with a default of -1 tells a missing key apart from a written 0.
    QCOMPARE(IniFile(appSettings().values().m_strIniPath).readInt("CONFIG", "TIMER", -1), 1440);
    QCOMPARE(appSettings().values().m_nTimerMinutes, 1440);

    SetupTimer off(appSettings());
    // Zero is the bottom of the range and is written unchanged.
    off.minutes()->setValue(0);
    off.accept();
    QCOMPARE(IniFile(appSettings().values().m_strIniPath).readInt("CONFIG", "TIMER", -1), 0);
    QCOMPARE(appSettings().values().m_nTimerMinutes, 0);
}

// The dialog opens with the minutes selected: a typed number replaces them instead of following them.
void MessageLogDialogsTest::typingReplacesTheMinutesShown()
{
    // Zero minutes is set before the dialog opens, so the typed digit has a known value to
    // replace.
    appSettings().change([](SettingsValues& values) { values.m_nTimerMinutes = 0; });
    SetupTimer dialog(appSettings());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QWidget* focus = QApplication::focusWidget();
    // Focus may sit on the spin box's inner editor rather than on the spin box itself, hence the
    // ancestor check.
    QVERIFY(focus == dialog.minutes() || dialog.minutes()->isAncestorOf(focus));
    QTest::keyClicks(focus, "5");
    QCOMPARE(dialog.minutes()->value(), 5);
}

void MessageLogDialogsTest::okWithTheAutostartBoxClearedRemovesTheEntry()
{
    // The entry is made before the dialog opens, so the ticked box shows the state read back from
    // the real entry.
    QVERIFY(SetAutostart(true).ok());
    SetupTimer dialog(appSettings());
    QVERIFY(dialog.autostart()->isChecked());
    dialog.autostart()->setChecked(false);
    dialog.accept();
    QVERIFY(!IsAutostartSet());
    QVERIFY(!QFile::exists(AutostartEntryPath()));

    // A fresh dialog reads the state again rather than reusing the first dialog's box.
    SetupTimer again(appSettings());
    QVERIFY(!again.autostart()->isChecked());
    again.autostart()->setChecked(true);
    again.accept();
    QVERIFY(IsAutostartSet());
}

void MessageLogDialogsTest::filterTakesConnectionAndBothEndsOfThePeriod()
{
    // valueOr(-1) turns a failed insert into -1, which the check below catches.
    const int orders = AddConnection("Orders").valueOr(-1);
    QVERIFY(orders > 0);
    // A day filter with no connection, so the combo starts on the all-connections item, whose data
    // is -1.
    EMLFilter dialog(MessageLogFilter::day(QDate(2026, 3, 5)));
    auto* combo = dialog.findChild<QComboBox*>();
    QCOMPARE(combo->itemText(0), testLanguageText(299));
    QCOMPARE(combo->currentData().toInt(), -1);
    // Selecting by data rather than by index keeps the test independent of the combo's item order.
    combo->setCurrentIndex(combo->findData(orders));
    // In the order they were made: start before end.
    const auto dates = dialog.findChildren<QDateEdit*>();
    const auto times = dialog.findChildren<QTimeEdit*>();
    QCOMPARE(dates.size(), 2);
    QCOMPARE(times.size(), 2);
    QDateEdit* startDate = dates[0];
    QDateEdit* endDate = dates[1];
    startDate->setDate(QDate(2026, 3, 1));
    times[0]->setTime(QTime(8, 0));
    endDate->setDate(QDate(2026, 3, 2));
    // Each end combines its own date and time: the start becomes 08:00:00 on one day and the end
    // 07:59:59 on the next.
    times[1]->setTime(QTime(7, 59, 59));
    const MessageLogFilter chosen = dialog.filter();
    QCOMPARE(chosen.connectionId, orders);
    QCOMPARE(chosen.start, at(1, 8, 0, 0));
    QCOMPARE(chosen.end, at(2, 7, 59, 59));
}

void MessageLogDialogsTest::filterAndTimerShowEachTextInItsPlace()
{
    EMLFilter filter(MessageLogFilter::day(QDate(2026, 3, 5)));
    QCOMPARE(filter.windowTitle(), testLanguageText(295));
    QCOMPARE(headingOf(filter), testLanguageText(298));
    QCOMPARE(filter.findChild<QComboBox*>()->itemText(0), testLanguageText(299));
    // Each label in the row of the pickers it names: the start first, as filter() reads them.
    auto* grid = qobject_cast<QGridLayout*>(filter.findChild<PeriodPickers*>()->layout());
    QVERIFY(grid);
    QCOMPARE(labelAt(*grid, 0, 0), testLanguageText(300));
    QCOMPARE(labelAt(*grid, 1, 0), testLanguageText(301));
    // Setting the date in row 0 and seeing it come back as the filter's start ties the row's label
    // to the end it actually sets.
    qobject_cast<QDateEdit*>(grid->itemAtPosition(0, 1)->widget())->setDate(QDate(2026, 2, 1));
    QCOMPARE(filter.filter().start.date(), QDate(2026, 2, 1));
    QCOMPARE(okAndCancelOf(filter), QStringList({testLanguageText(296), testLanguageText(297)}));

    SetupTimer timer(appSettings());
    QCOMPARE(timer.windowTitle(), testLanguageText(194));
    QCOMPARE(headingOf(timer), testLanguageText(197));
    // The unit beside the minutes, in their row.
    QLayout* row = timer.layout()->itemAt(1)->layout();
    QVERIFY(row);
    QCOMPARE(row->itemAt(0)->widget(), timer.minutes());
    QCOMPARE(qobject_cast<QLabel*>(row->itemAt(1)->widget())->text(), testLanguageText(199));
    QCOMPARE(timer.autostart()->text(), testLanguageText(200));
    QCOMPARE(okAndCancelOf(timer), QStringList({testLanguageText(195), testLanguageText(196)}));
}

void MessageLogDialogsTest::resetFromTheEditorKeepsItsConnectionAndCancelIsTheDefault()
{
    // A second connection exists, so a disabled combo showing only Orders shows that the editor's
    // connection is kept on purpose.
    QVERIFY(AddConnection("Invoices").ok());
    const int orders = AddConnection("Orders").valueOr(-1);
    const int row = addJournalRow(orders, at(10, 9, 0, 0));
    EMLReset dialog(MessageLogFilter::day(QDate(2026, 3, 10), orders));
    QVERIFY(!dialog.connectionCombo()->isEnabled());
    QCOMPARE(dialog.connectionCombo()->currentData().toInt(), orders);
    // findData(-1) returning -1 means the all-connections item is left out when a connection is
    // given.
    QCOMPARE(dialog.connectionCombo()->findData(-1), -1);
    QPushButton* cancel = buttonWithText(dialog, testLanguageText(445));
    QPushButton* ok = buttonWithText(dialog, testLanguageText(444));
    QVERIFY(cancel && ok);
    // Cancel as the default, with OK not even auto-default, keeps Enter from resetting by
    // accident.
    QVERIFY(cancel->isDefault());
    QVERIFY(!ok->isDefault() && !ok->autoDefault());
    // A day filter spans from 00:00:00 to 23:59:59.
    QCOMPARE(dialog.period()->start(), at(10, 0, 0, 0));
    QCOMPARE(dialog.period()->end(), at(10, 23, 59, 59));

    // With the connection fixed, accept() resets at once without asking anything.
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const auto rows = ReadEmlLog(orders, at(10, 0, 0, 0), at(10, 23, 59, 59)).value();
    QCOMPARE(int(rows.size()), 1);
    QCOMPARE(rows.front().id, row);
    QVERIFY(rows.front().isReset());
}

void MessageLogDialogsTest::resetOfAllConnectionsWaitsForAChoice()
{
    const int orders = AddConnection("Orders").valueOr(-1);
    QVERIFY(AddConnection("Returns").ok());
    addJournalRow(orders, at(10, 9, 0, 0));
    // No connection in the filter and two to choose from, so the combo must wait on the
    // all-connections item.
    EMLReset dialog(MessageLogFilter::day(QDate(2026, 3, 10)));
    dialog.show();
    QVERIFY(dialog.connectionCombo()->isEnabled());
    QCOMPARE(dialog.connectionCombo()->itemText(0), testLanguageText(446));
    QCOMPARE(dialog.connectionCombo()->currentData().toInt(), -1);

    QString boxText;
    // The question box is modal, so accept() blocks in its event loop; this zero-delay timer runs
    // inside that loop, records the box's title and text and closes it so accept() can return.
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxText = box->windowTitle() + "|" + box->text();
            box->accept();
        }
    });
    dialog.accept();
    QCOMPARE(boxText, testLanguageText(552) + "|" + testLanguageText(553));
    // Closing the question leaves the dialog open and the journal row untouched.
    QVERIFY(dialog.isVisible());
    QVERIFY(!ReadEmlLog(orders, at(10, 0, 0, 0), at(10, 23, 59, 59)).value().front().isReset());

    dialog.connectionCombo()->setCurrentIndex(dialog.connectionCombo()->findData(orders));
    // Once a connection is chosen, accept() resets its row and closes the dialog.
    dialog.accept();
    QVERIFY(!dialog.isVisible());
    QVERIFY(ReadEmlLog(orders, at(10, 0, 0, 0), at(10, 23, 59, 59)).value().front().isReset());
}

void MessageLogDialogsTest::resetWithASingleConnectionShowsItChosen()
{
    const int orders = AddConnection("Orders").valueOr(-1);
    addJournalRow(orders, at(10, 9, 0, 0));
    EMLReset dialog(MessageLogFilter::day(QDate(2026, 3, 10)));
    // The all-connections item is still listed first, but the only connection is preselected, so
    // accept() needs no choice.
    QCOMPARE(dialog.connectionCombo()->itemText(0), testLanguageText(446));
    QCOMPARE(dialog.connectionCombo()->currentData().toInt(), orders);
    dialog.show();
    dialog.accept();
    QVERIFY(!dialog.isVisible());
    QVERIFY(ReadEmlLog(orders, at(10, 0, 0, 0), at(10, 23, 59, 59)).value().front().isReset());
}

void MessageLogDialogsTest::aRefusedResetIsShownAndTheDialogStays()
{
    const int orders = AddConnection("Orders").valueOr(-1);
    addJournalRow(orders, at(10, 9, 0, 0));
    // The database is made to refuse updates to the journal table with a known message, so the
    // reset fails.
    QVERIFY(SqlProbe::refuseUpdates(configDatabase().connectString(), "TAVROLIN_EML", "refused by the test").ok());
    EMLReset dialog(MessageLogFilter::day(QDate(2026, 3, 10), orders));
    dialog.show();
    QString boxText;
    QMessageBox::Icon boxIcon = QMessageBox::NoIcon;
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxText = box->text();
            boxIcon = box->icon();
            box->accept();
        }
    });
    // The error box is expected to show the language text, then a newline, then the database's
    // message, with a critical icon; the dialog stays open and its result remains Rejected, as it
    // was before any accept.
    dialog.accept();
    QVERIFY2(boxText.startsWith(testLanguageText(1317) + "\n") && boxText.contains("refused by the test"),
             qPrintable(boxText));
    QCOMPARE(boxIcon, QMessageBox::Critical);
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

QTEST_MAIN(MessageLogDialogsTest)
#include "message_log_dialogs_test.moc"
