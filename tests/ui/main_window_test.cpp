/*
 * Drives the main window CTavrolinDlg end to end with a recording tray, a recording desktop shell
 * and a clock the test sets by hand, beside a real RunControl, settings, configuration database
 * and language file in a temporary home. init builds the home, loads the settings and makes the
 * run control and tray; each test then calls makeWindow and OnInitDialog itself, so settings
 * changed before makeWindow take effect. cleanup waits for any run before it destroys the window,
 * the run control and the tray in that order, and then clears the shared state. Log, caption and
 * balloon checks compare against the test language file's texts, which show up as a number after
 * '#'.
 */
#include "app/AppSettings.h"
#include "app/IniFile.h"
#include "base/LanguageTexts.h"
#include "engine/RunControl.h"
#include "mail/GMimeInit.h"
#include "startup/LoadSettings.h"
#include "store/CTAVROLIN_EML.h"
#include "store/ConfigDatabase.h"
#include "store/ConnectionFields.h"
#include "store/ConnectionRecords.h"
#include "support/FakeMailServer.h"
#include "support/FileLocks.h"
#include "support/LoopbackPorts.h"
#include "support/OrdersConnection.h"
#include "support/ScheduledImport.h"
#include "support/DovecotServer.h"
#include "support/SqlProbe.h"
#include "support/TempHome.h"
#include "support/TestLanguageFile.h"
#include "EventOrder.h"
#include "ModalChooser.h"
#include "PageProbe.h"
#include "PageTestMain.h"
#include "tools/ConfigSeed.h"
#include "ui/CStaticMenu.h"
#include "ui/CTavrolinDlg.h"
#include "ui/DesktopShell.h"
#include "ui/PageView.h"
#include "ui/SetupTimer.h"
#include "ui/TrayIcon.h"
#include "ui/WorkerDialog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QListWidget>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <algorithm>
#include <map>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Stands in for the desktop's notification area and records what the window asks of it.
class FakeTray final : public TrayIcon
{
public:
    // What isAvailable reports; tests set it false before makeWindow to start without a tray, and
    // appear sets it back to true.
    bool available = true;
    bool created = false;
    bool deleted = false;
    bool watching = false;
    // Each start and stop call in order, as "start <period>" or "stop", so a test can compare the
    // whole sequence of one run.
    QStringList animation;
    // Each balloon as title, "|" and text, which lets tests look one up with a single contains.
    QStringList balloons;

    bool isAvailable() const override { return available; }
    void WatchForArea() override { watching = true; }
    void CreateTrayIcon(const QString&, bool) override { created = true; }
    void SetTrayTip(const QString&) override {}
    void StartTrayAnimation(int periodMs) override { animation << QStringLiteral("start %1").arg(periodMs); }
    void StopTrayAnimation() override { animation << QStringLiteral("stop"); }
    void ShowTrayBalloon(const QString& text, const QString& title, int) override { balloons << title + "|" + text; }
    void DeleteTrayIcon() override { deleted = true; }
    // Emits commandChosen as if the user had picked the command from the tray's menu, so the
    // window handles it synchronously on this thread.
    void choose(Command command) { emit commandChosen(command); }
    // Sets available before emitting areaAppeared, so the window's handler finds the tray
    // available when it reacts to the signal.
    void appear()
    {
        available = true;
        emit areaAppeared();
    }
};

// Records each URL the window hands to the desktop instead of opening it, and reports every open
// as successful.
class FakeShell final : public DesktopShell
{
public:
    QList<QUrl> opened;
    bool open(const QUrl& url) override
    {
        opened << url;
        return true;
    }
};

// The position of the first line that ends with the text, -1 when none does.
int lineEndingWith(const QStringList& lines, const QString& end)
{
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].endsWith(end))
            return i;
    return -1;
}

// Counts the lines that end with the text; tests use it where a line must appear a known number of
// times, such as two run-end lines after two runs.
int countEndingWith(const QStringList& lines, const QString& end)
{
    return int(std::count_if(lines.begin(), lines.end(), [&end](const QString& line) { return line.endsWith(end); }));
}

// Builds a minimal CRLF message for the number, with a Message-ID unique to that number and a body
// line "Order number: N" that the import's field reads; orderMessage(7) has subject "Order 7".
QByteArray orderMessage(int number)
{
    return "From: shop@webshop.example\r\nTo: orders@demo.example\r\nSubject: Order " + QByteArray::number(number)
           + "\r\nMessage-ID: <ui-" + QByteArray::number(number) + "@webshop.example>\r\n\r\nOrder number: "
           + QByteArray::number(number) + "\r\n";
}

// Messages for every number from first to last inclusive: orderMessages(101, 103) gives three, and
// an empty list comes back when last is below first.
QList<QByteArray> orderMessages(int first, int last)
{
    QList<QByteArray> messages;
    for (int number = first; number <= last; ++number)
        messages << orderMessage(number);
    return messages;
}

// Forms the link the page view emits for a command, with the id as a bare query:
// pageCommand("runconnect", 7) ends in "runconnect?7", and a negative id leaves the query off.
QUrl pageCommand(const QString& command, int id = -1)
{
    const QString query = id < 0 ? QString() : QStringLiteral("?") + QString::number(id);
    return QUrl(QStringLiteral("http://tavrolin.invalid/") + command + query);
}

// Reads the connection records anew on each call, so a QTRY_VERIFY poll sees a change once it is
// written; false when the read fails or no entry has that id.
bool connectionEnabled(int id)
{
    const auto connections = ReadConnections();
    return connections && std::any_of(connections.value().begin(), connections.value().end(),
                                       [id](const ConnectionEntry& entry) { return entry.id == id && entry.enabled; });
}

// Whether every descriptor this process holds on the file is the file now at its path: what SQLite writes
// into a file removed under it reaches no other process. Empty when so, else what differs.
QString heldFileIsOnDisk(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    // stat follows the path to whatever file is there now; its device and inode identify that file
    // for the comparison below.
    struct stat onDisk {};
    if (::stat(name.constData(), &onDisk) != 0)
        return path + QStringLiteral(" is gone from the disk");
    // On Linux /proc/self/fd lists each descriptor of this process as a link to the path it was
    // opened with.
    const QString descriptors = QStringLiteral("/proc/self/fd");
    int held = 0;
    const QStringList entries = QDir(descriptors).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        char target[4096];
        const QByteArray link = QFile::encodeName(descriptors + '/' + entry);
        // readlink does not add a terminator and returns -1 on failure; the clamp to 0 leaves
        // linked empty then, so it matches no path.
        const ssize_t size = ::readlink(link.constData(), target, sizeof target);
        const QByteArray linked(target, int(std::max<ssize_t>(size, 0)));
        // The kernel appends " (deleted)" to the link of a file unlinked while still open, so both
        // forms count as this path.
        if (linked != name && linked != name + " (deleted)")
            continue;
        struct stat open {};
        // The entry's name is the descriptor number, so fstat reads the file that descriptor
        // actually holds.
        if (::fstat(entry.toInt(), &open) != 0)
            continue;
        ++held;
        // A different device or inode means the descriptor holds a file that was removed and
        // replaced at the same path.
        if (open.st_dev != onDisk.st_dev || open.st_ino != onDisk.st_ino)
            return QStringLiteral("descriptor %1 holds a removed %2").arg(entry, path);
    }
    // Finding no descriptor at all also fails, so the check cannot pass just because the window
    // has nothing open.
    return held > 0 ? QString() : QStringLiteral("no descriptor of this process holds ") + path;
}

}  // namespace

// Each slot drives one behaviour of the window; QTest calls init before and cleanup after every
// slot, so each starts from a fresh home and settings.
class MainWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void compactWidthAndMinimumSize();
    void iconButtonsAndTheCompactBandSayWhatTheyDo();
    void timerStartsRunsByTheClock();
    void closeDuringARunWaitsForIt();
    void stopDuringAHangingConnectEndsTheRunAtOnce();
    void closeWithAnIntervalOnlyHides();
    void escapeOnTheFocusedPageClosesLikeTheWindow_data();
    void escapeOnTheFocusedPageClosesLikeTheWindow();
    void autoModeStaysHiddenUntilShown();
    void logListKeepsTheNewestLines();
    void trayAnimatesDuringARunAndBalloonsFollowTheSetting();
    void withoutATrayNothingHidesOutOfReach();
    void aTrayThatComesLaterTakesTheWindow_data();
    void aTrayThatComesLaterTakesTheWindow();
    void anAbsurdPlacementOpensOnTheScreen();
    void logDoubleClickAndHelpOpenOutside();
    void pagesListTheRecordsAndARunRefreshesTheConnections();
    void eachPageDisablesOnlyItsOwnMenuButton();
    void aChangeBelowTheFoldKeepsThePagesPlace_data();
    void aChangeBelowTheFoldKeepsThePagesPlace();
    void theConnectionEditorIsAPageOfItsOwn();
    void aTargetThatNeverAnswersLeavesTheWindowResponsive();
    void aScheduledImportBesideTheWindowLosesAndDuplicatesNothing();
    void timerDialogRestartsTheIntervalAndRebuildsThePageShown();
    void messageLogListsTodayAndARunEndRebuildsItWhileShown();

private:
    void makeWindow();
    QStringList listLines() const;
    // Writes only the timer minutes through the settings' change call; tests call it before
    // makeWindow so OnInitDialog starts with that interval.
    void setTimerMinutes(int minutes)
    {
        appSettings().change([minutes](SettingsValues& v) { v.m_nTimerMinutes = minutes; });
    }

    // Owns the temporary home that holds the settings, language file and databases; it is reset
    // last in cleanup because everything else lives in its folders.
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<RunControl> m_runs;
    std::unique_ptr<FakeTray> m_tray;
    FakeShell m_shell;
    // The window's clock in seconds, as the 299 and 300 steps of the timer test show, read through
    // the lambda in makeWindow; tests move it by hand so no timer decision depends on real time.
    qint64 m_now = 1000000;
    std::unique_ptr<CTavrolinDlg> m_window;
};

void MainWindowTest::initTestCase()
{
    // The mail library is set up once for the whole process, before any test builds messages or
    // starts a run.
    InitMailLibrary();
}

void MainWindowTest::init()
{
    m_home = std::make_unique<TempHome>();
    // Written before LoadSettings so the settings find a language file in the new home.
    QVERIFY(writeTestLanguageFile(m_home->resDir() + "/english.lang"));
    appSettings().reset();
    // LoadSettings returns an empty optional on success, so a value here is a failure.
    QVERIFY(!LoadSettings(appSettings()).has_value());
    // The run control takes the freshly loaded settings; the window, built later, shares this one
    // by reference.
    m_runs = std::make_unique<RunControl>(appSettings());
    m_tray = std::make_unique<FakeTray>();
    m_shell.opened.clear();
}

void MainWindowTest::makeWindow()
{
    // The clock lambda captures this, so each later change to m_now reaches the window at once;
    // the run control, tray and shell are passed by reference and must outlive the window, which
    // cleanup keeps by resetting the window first.
    m_window = std::make_unique<CTavrolinDlg>(appSettings(), *m_runs, *m_tray, m_shell, [this] { return m_now; });
}

void MainWindowTest::cleanup()
{
    // A run still going would use the window and the database torn down below, so it is awaited
    // before anything is destroyed.
    m_runs->WaitForRunEnd();
    m_window.reset();
    m_runs.reset();
    m_tray.reset();
    // The shared database, global texts and settings are cleared so no test sees another's state;
    // the home goes last since these live in its folders.
    configDatabase().close();
    languageTexts().clear();
    appSettings().reset();
    m_home.reset();
}

QStringList MainWindowTest::listLines() const
{
    QStringList lines;
    // Reads the log list's items top to bottom, which logListKeepsTheNewestLines shows to be
    // oldest first.
    for (int i = 0; i < m_window->logList()->count(); ++i)
        lines << m_window->logList()->item(i)->text();
    return lines;
}

void MainWindowTest::compactWidthAndMinimumSize()
{
    makeWindow();
    m_window->OnInitDialog(false);
    // 1166 is one pixel below MainWindowLayout::kCompactWidth of 1167, so it gives the compact
    // band and 1167 gives the full one.
    m_window->resize(1166, 600);
    QVERIFY(m_window->isCompact());
    m_window->resize(1167, 600);
    QVERIFY(!m_window->isCompact());
    // A size below the minimum is not taken: the window stays at least 1000 by 570.
    m_window->resize(900, 400);
    QVERIFY(m_window->width() >= 1000);
    QVERIFY(m_window->height() >= 570);
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Dravik Tavrolin 5.0"));
}

void MainWindowTest::iconButtonsAndTheCompactBandSayWhatTheyDo()
{
    makeWindow();
    m_window->OnInitDialog(false);
    // Icon-only buttons carry their name as both tip and accessible name; run and exit use the
    // same texts as the tray's menu commands.
    const std::pair<CStaticMenu*, QString> named[] = {
        {m_window->runButton(), TrayIcon::commandText(TrayIcon::Command::Synchronize, false)},
        {m_window->stopButton(), testLanguageText(1376)},
        {m_window->timerButton(), testLanguageText(458)},
        {m_window->helpButton(), testLanguageText(333)},
        {m_window->exitButton(), TrayIcon::commandText(TrayIcon::Command::Exit, false)},
    };
    for (const auto& [button, name] : named) {
        QVERIFY(!name.isEmpty());
        QCOMPARE(button->toolTip(), name);
        QCOMPARE(button->accessibleName(), name);
    }
    // The compact band shows no caption: each page button's tip names its page, as its caption does.
    QList<CStaticMenu*> pageButtons;
    // The page buttons are the menu buttons with a caption; the icon buttons have none, so exactly
    // four remain.
    for (CStaticMenu* button : m_window->findChildren<CStaticMenu*>())
        if (!button->text().isEmpty())
            pageButtons << button;
    QCOMPARE(pageButtons.size(), 4);
    m_window->resize(1166, 600);
    QVERIFY(m_window->isCompact());
    for (CStaticMenu* button : pageButtons) {
        QVERIFY(button);
        QCOMPARE(button->toolTip(), button->text());
        QCOMPARE(button->accessibleName(), button->text());
    }
    // At full width the caption is shown, so the tip is cleared again.
    m_window->resize(1400, 600);
    for (CStaticMenu* button : pageButtons)
        QVERIFY(button->toolTip().isEmpty());
}

void MainWindowTest::timerStartsRunsByTheClock()
{
    setTimerMinutes(5);
    makeWindow();
    m_window->OnInitDialog(false);
    QVERIFY(m_window->runTimer().isActive());
    // With 5 minutes set the timer ticks every 10 000 ms; whether a run is due is decided on each
    // tick from the injected clock.
    QCOMPARE(m_window->runTimer().interval(), 10000);
    // The start logs text 1433, the minutes and text 1434.
    QTRY_VERIFY(lineEndingWith(listLines(), " #1433 5 #1434") >= 0);

    // 299 s after the last run is one short of the 5-minute interval, so no run starts; at 300 s
    // one does and logs its start and end.
    m_runs->setLastRunTime(m_now);
    m_now += 299;
    m_window->OnTimer();
    QVERIFY(!m_runs->isRunning());
    m_now += 1;
    m_window->OnTimer();
    QTRY_VERIFY(lineEndingWith(listLines(), " #1435") >= 0);
    QTRY_VERIFY(lineEndingWith(listLines(), " #1403") >= 0);

    // A clock that went back does not stall the timer: the interval counts from then.
    m_runs->WaitForRunEnd();
    // A last run time an hour ahead of the clock is reset to now instead of being waited out, so
    // the next run comes 300 s later and a second start line appears.
    m_runs->setLastRunTime(m_now + 3600);
    m_window->OnTimer();
    QCOMPARE(m_runs->lastRunTime(), m_now);
    m_now += 300;
    m_window->OnTimer();
    QTRY_COMPARE(countEndingWith(listLines(), " #1435"), 2);
}

void MainWindowTest::closeDuringARunWaitsForIt()
{
    DovecotServer mail;
    QVERIFY(mail.start().ok());
    QVERIFY(mail.addUser("orders", "pw").ok());
    QList<QByteArray> messages;
    // 300 messages keep the run busy long enough for the close to land mid-run; a final count
    // below 300 shows the run was cut short.
    for (int i = 1; i <= 300; ++i)
        messages << orderMessage(i);
    QVERIFY(mail.addMessages("orders", "INBOX", messages).ok());
    const QString target = AddOrdersConnection(m_home->path(), 0, mail.host(), mail.imapPort());
    QVERIFY(!target.isEmpty());

    makeWindow();
    m_window->OnInitDialog(false);
    QSignalSpy exited(m_window.get(), &CTavrolinDlg::exited);
    m_runs->StartRun(-1);
    QTRY_VERIFY(!m_window->stopButton()->isHidden());
    // Waiting for two lines ending in text 1422 puts the close after the run has got going.
    QTRY_VERIFY(listLines().filter(" #1422").size() >= 2);
    QString captionWhileWaiting;
    qsizetype currentLooksWhileWaiting = -1;
    bool painted = false;
    // close waits for the run in its own event loop, so this timer fires during the wait and
    // records the caption and button looks as the user sees them then; painted proves it ran.
    QTimer::singleShot(20, m_window.get(), [&] {
        captionWhileWaiting = m_window->windowTitle();
        const QList<CStaticMenu*> buttons = m_window->findChildren<CStaticMenu*>();
        currentLooksWhileWaiting = std::count_if(buttons.begin(), buttons.end(), [](const CStaticMenu* button) {
            return button->look() == CStaticMenu::Look::Current;
        });
        m_window->repaint();
        painted = true;
    });
    m_window->close();  // interval 0: the exit path, which waits

    QVERIFY(!m_runs->isRunning());
    QVERIFY(painted);
    QVERIFY2(captionWhileWaiting.endsWith(" - #1309"), qPrintable(captionWhileWaiting));
    QCOMPARE(currentLooksWhileWaiting, 1);  // the current page's button only
    QCOMPARE(exited.count(), 1);
    QVERIFY(m_tray->deleted);
    const QStringList lines = appSettings().activityLog().listLines();
    const int stopped = lineEndingWith(lines, " #1404");
    const int ended = lineEndingWith(lines, " #1403");
    const int closed = lineEndingWith(lines, " #1405");
    // The log must hold text 1404, then 1403, then 1405, in that order.
    QVERIFY2(stopped >= 0 && stopped < ended && ended < closed, qPrintable(lines.join('\n')));
    QVERIFY(SqlProbe::scalar(target, "SELECT COUNT(*) FROM orders") < 300);
}

// A server that takes the connection and never greets: Stop ends the wait on it long before the run's
// 30-second time-out, and the window shows at once that the stop is on its way.
void MainWindowTest::stopDuringAHangingConnectEndsTheRunAtOnce()
{
    FakeMailServer silent([](FakeMailServer::Connection& connection) { connection.waitForClose(120000); });
    QVERIFY(!AddOrdersConnection(m_home->path(), 0, QStringLiteral("127.0.0.1"), silent.port()).isEmpty());

    makeWindow();
    m_window->OnInitDialog(false);
    m_runs->StartRun(-1);
    QTRY_VERIFY(!m_window->stopButton()->isHidden());
    // The stop is clicked only once the run's connect has reached the silent server and is waiting
    // on it.
    QTRY_COMPARE(silent.connectionCount(), 1);
    QElapsedTimer clock;
    clock.start();
    m_window->stopButton()->click();
    // The click disables the button and changes the caption at once, before the run has ended.
    QVERIFY(!m_window->stopButton()->isEnabled());
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Dravik Tavrolin 5.0 - #1309"));
    QTRY_VERIFY(lineEndingWith(listLines(), " #1309") >= 0);
    QTRY_VERIFY_WITH_TIMEOUT(!m_runs->isRunning(), 20000);
    // Under 20 s, well inside the run's 30-second time-out, shows the stop cut the wait short.
    QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));
    QTRY_VERIFY(m_window->stopButton()->isHidden());
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Dravik Tavrolin 5.0"));
    const QStringList lines = appSettings().activityLog().listLines();
    QVERIFY2(lineEndingWith(lines, " #1404") >= 0, qPrintable(lines.join('\n')));
    // The stop is no failure of the connection.
    QVERIFY2(!lines.join('\n').contains(" #1414 "), qPrintable(lines.join('\n')));
    QVERIFY(!m_runs->connectionFailed());
    // The next run's stop button takes a click again.
    m_runs->StartRun(-1);
    QTRY_VERIFY(!m_window->stopButton()->isHidden());
    QVERIFY(m_window->stopButton()->isEnabled());
    m_window->stopButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!m_runs->isRunning(), 20000);
}

void MainWindowTest::closeWithAnIntervalOnlyHides()
{
    setTimerMinutes(5);
    makeWindow();
    m_window->OnInitDialog(false);
    QVERIFY(m_window->isVisible());
    QSignalSpy exited(m_window.get(), &CTavrolinDlg::exited);
    // With a timer set, close hides the window and leaves the tray in place, so the program keeps
    // running.
    m_window->close();
    QVERIFY(!m_window->isVisible());
    QCOMPARE(exited.count(), 0);
    QVERIFY(!m_tray->deleted);
    QTRY_VERIFY(m_tray->balloons.contains("#1300|#1303"));
    // Escape closes the same way; Enter does nothing.
    m_tray->choose(TrayIcon::Command::Show);
    QVERIFY(m_window->isVisible());
    QTest::keyClick(m_window.get(), Qt::Key_Return);
    QVERIFY(m_window->isVisible());
    QTest::keyClick(m_window.get(), Qt::Key_Escape);
    QVERIFY(!m_window->isVisible());
    // Only the tray's Exit command ends the program while a timer is set, and it deletes the tray
    // icon.
    m_tray->choose(TrayIcon::Command::Exit);
    QCOMPARE(exited.count(), 1);
    QVERIFY(m_tray->deleted);
}

void MainWindowTest::escapeOnTheFocusedPageClosesLikeTheWindow_data()
{
    // Each row runs the same Escape with and without a timer, checking that it takes the same path
    // as closing the window.
    QTest::addColumn<int>("timerMinutes");
    QTest::newRow("no timer: exits") << 0;
    QTest::newRow("timer: hides") << 5;
}

void MainWindowTest::escapeOnTheFocusedPageClosesLikeTheWindow()
{
    QFETCH(int, timerMinutes);
    setTimerMinutes(timerMinutes);
    makeWindow();
    m_window->OnInitDialog(false);
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QSignalSpy exited(m_window.get(), &CTavrolinDlg::exited);
    QWidget* page = m_window->pageView()->focusProxy();
    QVERIFY(page);
    // A click inside the page view moves keyboard focus to the page, so the Escape below reaches
    // the page and not the window.
    QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(page->width() / 2, page->height() - 5));
    QTRY_COMPARE(QApplication::focusWidget(), page);
    QTest::keyClick(page, Qt::Key_Escape);
    if (timerMinutes == 0) {
        QTRY_COMPARE(exited.count(), 1);
    } else {
        QTRY_VERIFY(!m_window->isVisible());
        QCOMPARE(exited.count(), 0);
    }
}

void MainWindowTest::autoModeStaysHiddenUntilShown()
{
    makeWindow();
    // OnInitDialog(true) is the auto start: the tray icon is made but the window stays hidden and
    // no start balloon is shown.
    m_window->OnInitDialog(true);
    QVERIFY(postedEventsHandled());
    QVERIFY(!m_window->isVisible());
    QVERIFY(m_tray->created);
    QVERIFY(!m_tray->balloons.contains("#1300|#1301"));  // no start balloon in auto mode (none queued either)
    m_window->show();  // as a window manager might
    QVERIFY(postedEventsHandled());
    // A show from outside is undone while auto mode lasts; only the tray's Show command makes the
    // window visible and ends auto mode.
    QVERIFY(!m_window->isVisible());

    m_tray->choose(TrayIcon::Command::Show);
    QVERIFY(m_window->isVisible());
    QVERIFY(!m_window->isAutoMode());

    // The show-window request of a second start brings a hidden window back.
    m_tray->choose(TrayIcon::Command::Hide);
    QVERIFY(!m_window->isVisible());
    // The same call a second start makes brings the hidden window back and shows balloon 1304.
    m_window->OnShowUI();
    QVERIFY(m_window->isVisible());
    QTRY_VERIFY(m_tray->balloons.contains("#1300|#1304"));
}

void MainWindowTest::logListKeepsTheNewestLines()
{
    makeWindow();
    m_window->OnInitDialog(false);
    for (int i = 0; i < 250; ++i)
        appSettings().AddLogLine(QStringLiteral("line %1").arg(i));
    QTRY_VERIFY(listLines().size() == 201 && listLines().last().endsWith(" line 249"));
    QVERIFY(listLines().first().endsWith(" line 49"));
}

void MainWindowTest::trayAnimatesDuringARunAndBalloonsFollowTheSetting()
{
    makeWindow();
    m_window->OnInitDialog(false);
    QTRY_VERIFY(m_tray->balloons.contains("#1300|#1301"));
    m_window->OnBnClickedRun();  // no current connection: all of them
    QTRY_VERIFY(m_tray->balloons.contains("#1300|#1306"));
    // One run gives exactly one animation start at 500 ms and one stop.
    QTRY_COMPARE(m_tray->animation, (QStringList{"start 500", "stop"}));
    QTRY_VERIFY(!m_window->runButton()->isHidden());
    QVERIFY(m_window->stopButton()->isHidden());

    // With tray notifications off no balloon may appear, although the run still logs its end as
    // the second line ending in text 1403.
    appSettings().change([](SettingsValues& v) { v.m_bTrayNotification = false; });
    m_tray->balloons.clear();
    m_window->setCurrentConnection(7);
    m_window->OnBnClickedRun();
    QTRY_VERIFY(countEndingWith(listLines(), " #1403") == 2);
    // The run's last balloon would have been posted before its end.
    m_runs->WaitForRunEnd();
    QVERIFY(postedEventsHandled());
    QVERIFY(m_tray->balloons.isEmpty());
}

void MainWindowTest::withoutATrayNothingHidesOutOfReach()
{
    m_tray->available = false;
    setTimerMinutes(5);
    makeWindow();
    m_window->OnInitDialog(true);
    QVERIFY(m_window->isMinimized());  // auto mode minimises instead of hiding
    // OnTrayShow restores the minimised window, as the tray's Show would with a tray.
    m_window->OnTrayShow();
    QVERIFY(m_window->isVisible() && !m_window->isMinimized());
    m_window->close();  // with an interval: minimised, not hidden
    QVERIFY(m_window->isMinimized());
    QVERIFY(m_window->isVisible());
    QVERIFY(!m_tray->created);
    // Balloons go to the log.
    m_runs->ShowTrayNotification(QStringLiteral("a notice"), QStringLiteral("title"));
    QTRY_VERIFY(lineEndingWith(listLines(), " a notice") >= 0);
}

void MainWindowTest::aTrayThatComesLaterTakesTheWindow_data()
{
    QTest::addColumn<bool>("autoMode");
    QTest::addColumn<bool>("hidden");
    // Auto start hides the window once a tray appears; a start by the user keeps it visible.
    QTest::newRow("started at log-in") << true << true;
    QTest::newRow("started by the user") << false << false;
}

void MainWindowTest::aTrayThatComesLaterTakesTheWindow()
{
    QFETCH(bool, autoMode);
    QFETCH(bool, hidden);
    m_tray->available = false;
    makeWindow();
    // Without a tray the window only watches for one, and an auto start minimises instead of
    // hiding.
    m_window->OnInitDialog(autoMode);
    QVERIFY(m_tray->watching);
    QVERIFY(!m_tray->created);
    QCOMPARE(m_window->isMinimized(), autoMode);

    // When the area appears the icon is made, and the window takes the hidden or visible state its
    // start calls for.
    m_tray->appear();
    QVERIFY(m_tray->created);
    QCOMPARE(m_window->isVisible(), !hidden);
    // Now closing hides into the tray, as with a tray from the start.
    m_tray->choose(TrayIcon::Command::Show);
    m_window->OnTrayHide();
    QVERIFY(!m_window->isVisible());
}

void MainWindowTest::anAbsurdPlacementOpensOnTheScreen()
{
    const IniFile ini(appSettings().values().m_strIniPath);
    // Saved bounds far outside any screen; the window must still open overlapping the screen and
    // no larger than it, or than the 1000 by 570 minimum on a smaller screen.
    ini.writeInt("WINDOW", "LEFT", 40000);
    ini.writeInt("WINDOW", "TOP", 30);
    ini.writeInt("WINDOW", "RIGHT", 990000);
    ini.writeInt("WINDOW", "BOTTOM", 800000);
    makeWindow();
    m_window->OnInitDialog(false);
    const QRect screen = QGuiApplication::primaryScreen()->virtualGeometry();
    QVERIFY2(screen.intersects(m_window->geometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                      .arg(m_window->x())
                                                                      .arg(m_window->y())
                                                                      .arg(m_window->width())
                                                                      .arg(m_window->height())));
    QVERIFY(m_window->width() <= std::max(screen.width(), 1000));
    QVERIFY(m_window->height() <= std::max(screen.height(), 570));
}

void MainWindowTest::logDoubleClickAndHelpOpenOutside()
{
    makeWindow();
    m_window->OnInitDialog(false);
    QTRY_VERIFY(m_window->logList()->count() > 0);
    // A double-click on any log line opens today's log file, named by the date as yyyy-MM-dd.txt.
    emit m_window->logList()->itemDoubleClicked(m_window->logList()->item(0));
    QCOMPARE(m_shell.opened.size(), 1);
    QVERIFY(m_shell.opened[0].isLocalFile());
    QVERIFY(m_shell.opened[0].toLocalFile().endsWith(QDate::currentDate().toString("yyyy-MM-dd") + ".txt"));
    // Help opens the address held by language text 29, which the test file renders as "#29".
    m_window->OnBnClickedHelp();
    QCOMPARE(m_shell.opened.size(), 2);
    QCOMPARE(m_shell.opened[1].toString(), QStringLiteral("#29"));
}

void MainWindowTest::pagesListTheRecordsAndARunRefreshesTheConnections()
{
    // An address and a connection name with & and < check that every page escapes record text as
    // HTML.
    ConfigSeed::Account account{"a&b@demo.example", 0, "127.0.0.1", int(freeLoopbackPort()), "u", "p", 1, 0};
    const int accountId = ConfigSeed::AddAccount(configDatabase(), account).valueOr(-1);
    const int id = AddConnection("A<B & C").valueOr(-1);
    QVERIFY(SetConnectionAccount(id, accountId, "").ok());
    makeWindow();
    m_window->OnInitDialog(false);
    // The connections page comes first.
    QVERIFY(m_window->pageView()->html().contains(">A&lt;B &amp; C</a>"));
    QVERIFY(m_window->pageView()->html().contains("#20 a&amp;b@demo.example"));
    m_window->ShowPage(PageRef::accounts());
    QVERIFY(m_window->pageView()->html().contains(">a&amp;b@demo.example</a>"));
    m_window->ShowPage(PageRef::connections());

    // A run link for the connection; the disable right after it lands while the run is still
    // going.
    emit m_window->pageView()->linkClicked(QUrl("http://tavrolin.invalid/runconnect?" + QString::number(id)));
    // Changed while the run goes: the page rebuilt at its end shows it.
    QVERIFY(SetConnectionEnabled(id, false).ok());
    // Only the page rebuilt at the run's end can show the disabled state, as text 152 in red.
    QTRY_VERIFY(m_window->pageView()->html().contains("<span class=\"red\">#152</span>"));
    QVERIFY(!m_runs->isRunning());
    QVERIFY(m_window->stopButton()->isHidden());
    QVERIFY(m_tray->balloons.contains("#1300|#1305"));
}

void MainWindowTest::eachPageDisablesOnlyItsOwnMenuButton()
{
    makeWindow();
    m_window->OnInitDialog(false);
    // The menu buttons by their captions: connections, accounts, settings, message log.
    const int captions[] = {10, 11, 12, 13};
    std::map<int, CStaticMenu*> buttons;
    for (CStaticMenu* button : m_window->findChildren<CStaticMenu*>())
        for (const int caption : captions)
            if (button->text() == testLanguageText(caption))
                buttons[caption] = button;
    QCOMPARE(buttons.size(), std::size(captions));
    const auto disabled = [&buttons] {
        QList<int> off;
        for (const auto& [caption, button] : buttons)
            if (!button->isEnabled())
                off << caption;
        return off;
    };
    QCOMPARE(disabled(), QList<int>{10});  // the first page
    // Visiting the pages in a mixed order, each click leaves exactly its own button disabled and
    // re-enables the one before.
    for (const int caption : {11, 13, 12, 10}) {
        buttons[caption]->click();
        QCOMPARE(disabled(), QList<int>{caption});
    }
}

// A click on a row below the fold builds the page again at the place it was scrolled to, so the row stays
// where the user clicked it; another page opens at its top.
void MainWindowTest::aChangeBelowTheFoldKeepsThePagesPlace_data()
{
    QTest::addColumn<bool>("editor");
    QTest::addColumn<QString>("row");
    QTest::newRow("settings: anonymise subjects") << false << QStringLiteral("/anonymizesubject");
    QTest::newRow("connection editor: keep .eml copies") << true << QStringLiteral("/editconsaveeml");
}

void MainWindowTest::aChangeBelowTheFoldKeepsThePagesPlace()
{
    QFETCH(bool, editor);
    QFETCH(QString, row);
    const PageRef changed = editor ? PageRef::connectionEditor(AddConnection("c").valueOr(-1)) : PageRef::settings();
    makeWindow();
    m_window->OnInitDialog(false);
    // At the minimum size the row sits below the fold, so reaching it takes a scroll.
    m_window->resize(m_window->minimumSize());
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    PageView* view = m_window->pageView();
    // loadFinished counts page builds; each wait compares against the count taken just before.
    QSignalSpy loaded(view, &QWebEngineView::loadFinished);
    const auto showAndWait = [&](const PageRef& page) {
        const qsizetype before = loaded.count();
        m_window->ShowPage(page);
        return QTest::qWaitFor([&] { return loaded.count() > before; }, 20000);
    };
    const auto scrolled = [view] { return evaluateInPage(view->page(), "window.scrollY").toInt(); };
    QVERIFY(showAndWait(changed));
    QVERIFY2(linkCentreInPage(view->page(), row).y() > view->height(), "the row starts below the fold");
    // Scrolls the row to the middle of the view so it can be clicked and the page has a nonzero
    // scroll offset to keep.
    evaluateInPage(view->page(), QStringLiteral("document.querySelector('a[href$=\"%1\"]').scrollIntoView({block: 'center'})")
                                     .arg(row));
    const int before = scrolled();
    QVERIFY(before > 0);
    const QPoint at = linkCentreInPage(view->page(), row);
    QVERIFY(at.y() > 0 && at.y() < view->height());

    const qsizetype shown = loaded.count();
    const QString unchanged = view->html();
    // The click changes the setting and rebuilds the page; the changed html proves a rebuild
    // really happened.
    QTest::mouseClick(view->focusProxy(), Qt::LeftButton, {}, at);
    QVERIFY(QTest::qWaitFor([&] { return loaded.count() > shown; }, 20000));
    QVERIFY(view->html() != unchanged);
    qInfo() << "scroll position before the click" << before << "after" << scrolled();
    // The same scroll offset and the same on-screen centre of the row after the rebuild mean the
    // row stayed under the pointer.
    QCOMPARE(scrolled(), before);
    QCOMPARE(linkCentreInPage(view->page(), row), at);

    // Going to another page and back opens the changed page at its top again.
    QVERIFY(showAndWait(PageRef::accounts()));
    QVERIFY(showAndWait(changed));
    QCOMPARE(scrolled(), 0);
}

void MainWindowTest::theConnectionEditorIsAPageOfItsOwn()
{
    const int id = AddConnection("A<B & C").valueOr(-1);
    // The ODBC string carries a password that the editor must show masked and never in plain text.
    QVERIFY(SetConnectionOdbc(id, "DRIVER={SQLite3};Database=/tmp/x.db;PWD=s3cret").ok());
    makeWindow();
    m_window->OnInitDialog(false);
    const auto menuButtonsEnabled = [this] {
        int enabled = 0;
        for (const CStaticMenu* button : m_window->findChildren<CStaticMenu*>())
            for (const int slot : {10, 11, 12, 13})
                enabled += button->text() == testLanguageText(slot) && button->isEnabled();
        return enabled;
    };
    // On the connections page its own button is disabled, so 3 of 4 are enabled; the editor
    // belongs to no menu page, so all 4 are.
    QCOMPARE(menuButtonsEnabled(), 3);
    m_window->ShowPage(PageRef::connectionEditor(id));
    QVERIFY(m_window->pageView()->html().contains("<p class=\"title\">A&lt;B &amp; C</p>"));
    QVERIFY(m_window->pageView()->html().contains("PWD=****"));
    QVERIFY(!m_window->pageView()->html().contains("s3cret"));
    // Opening the editor makes its connection the current one; a deleted one resets the current
    // connection to -1.
    QCOMPARE(m_window->currentConnection(), id);
    QCOMPARE(menuButtonsEnabled(), 4);
    // A row that is gone shows the list instead.
    DeleteConnection(id);
    m_window->ShowPage(PageRef::connectionEditor(id));
    QCOMPARE(m_window->currentConnection(), -1);
    QVERIFY(m_window->pageView()->html().contains("#125"));
    QCOMPARE(menuButtonsEnabled(), 3);
}

void MainWindowTest::aTargetThatNeverAnswersLeavesTheWindowResponsive()
{
    // A PostgreSQL host that takes the connection and never says a word.
    FakeMailServer silent([](FakeMailServer::Connection& connection) { connection.waitForClose(120000); });
    const int id = AddConnection("silent").valueOr(-1);
    QVERIFY(SetConnectionFields(id, "<TAVROLIN_NOF>0</TAVROLIN_NOF>").ok());
    QVERIFY(SetConnectionTable(id, "orders").ok());
    QVERIFY(SetConnectionOdbc(id, QStringLiteral("Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=%1;Database=d;"
                                                     "Uid=u;Pwd=p")
                                          .arg(silent.port()))
                    .ok());
    makeWindow();
    m_window->OnInitDialog(false);
    int ticks = 0;
    bool workerShown = false;
    QStringList boxes;
    QList<QMessageBox::Icon> icons;
    QTimer beat;
    // A 100 ms timer counts event-loop ticks while the link is handled, notes the worker dialog,
    // and accepts each message box so the wait can end.
    QObject::connect(&beat, &QTimer::timeout, [&] {
        ++ticks;
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* worker = qobject_cast<WorkerDialog*>(modal); worker && worker->isVisible())
            workerShown = true;
        if (auto* box = qobject_cast<QMessageBox*>(modal); box && box->isVisible()) {
            boxes << box->text();
            icons << box->icon();
            box->accept();
        }
    });
    beat.start(100);
    QElapsedTimer clock;
    clock.start();
    // The link is handled modally, so this emit returns only once the connection attempt has given
    // up.
    emit m_window->pageView()->linkClicked(QUrl("http://tavrolin.invalid/editconnect?" + QString::number(id)));
    // The window's deadline is 10 s; the run's DBDEADLINE of 60 s would hold it far longer.
    QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
    // At least 20 ticks of 100 ms means the event loop kept running for 2 s or more during the
    // wait.
    QVERIFY2(ticks >= 20, qPrintable(QString::number(ticks)));
    QVERIFY(workerShown);
    QCOMPARE(boxes.size(), 1);
    // The single error box starts with text 1324 and a newline, followed by some detail.
    QVERIFY2(boxes[0].startsWith(testLanguageText(1324) + "\n") && boxes[0].size() > testLanguageText(1324).size() + 1,
             qPrintable(boxes[0]));
    QCOMPARE(icons, QList<QMessageBox::Icon>({QMessageBox::Critical}));
    // The window tried the silent server exactly once.
    QCOMPARE(silent.connectionCount(), 1);
}

// A scheduled import (another process, another runtime folder) takes a configuration database on which the
// window holds no SQLite lock for unused and removes its -wal and -shm at its end, under the window: the
// window's later journal rows and settings go with them, and messages are imported twice. A delete-mode run
// syncs before its server removals, and a chooser lists the data folder: neither may release the locks.
void MainWindowTest::aScheduledImportBesideTheWindowLosesAndDuplicatesNothing()
{
    DovecotServer mail;
    QVERIFY(mail.addUser("shop", "pw").ok());
    QVERIFY(mail.addUser("returns", "pw").ok());
    QVERIFY(mail.start().ok());
    const QString target = SqlProbe::sqliteConnectString(m_home->path() + "/target.db");
    QVERIFY(SqlProbe::execute(target, "CREATE TABLE orders (order_number INTEGER)").ok());
    // Each connection has its own account on the IMAP server, writes into the same target table,
    // and reads the order number from the message body line.
    const auto addConnection = [&](const QString& user, int oldMessages, bool enabled) {
        const ConfigSeed::Account account{user + "@demo.example", 0, mail.host(), mail.imapPort(), user, "pw", 100, 0};
        ConfigSeed::Connection connection;
        connection.name = user;
        connection.accountId = ConfigSeed::AddAccount(configDatabase(), account).valueOr(-1);
        connection.enabled = enabled;
        connection.odbc = target;
        connection.table = "orders";
        connection.oldMessages = oldMessages;
        connection.fields = {{"order_number", 1000, "Order number:", {}}};
        return ConfigSeed::AddConnection(configDatabase(), connection).valueOr(-1);
    };
    // "shop" runs with oldMessages 1 and starts enabled; "returns" runs with 0 and starts disabled
    // until the window enables it.
    const int deleting = addConnection("shop", 1, true);
    const int keeping = addConnection("returns", 0, false);
    QVERIFY(deleting > 0 && keeping > 0);
    QVERIFY(mail.addMessages("shop", "INBOX", orderMessages(101, 103)).ok());

    makeWindow();
    m_window->OnInitDialog(false);
    QObject runEnds;
    int finished = 0;
    int imported = -1;
    // runFinished carries the imported count; runEnds as context drops the connection when it goes
    // out of scope.
    connect(m_runs.get(), &RunControl::runFinished, &runEnds, [&](int count) {
        ++finished;
        imported = count;
    });
    // Starts a run through the page's link, waits up to 120 s for its end, and gives the imported
    // count, or -1 on a time-out or a failed connection.
    const auto runFromThePage = [&](int id) {
        const int before = finished;
        emit m_window->pageView()->linkClicked(pageCommand("runconnect", id));
        const bool ended = QTest::qWaitFor([&] { return finished > before; }, 120000);
        m_runs->WaitForRunEnd();
        return ended && !m_runs->connectionFailed() ? imported : -1;
    };
    QCOMPARE(runFromThePage(deleting), 3);

    const QString dataFolder = appSettings().values().m_strDataFolder;
    // ModalChooser handles the file dialog the import link opens, browsing the data folder in it.
    ModalChooser importChooser([&](QFileDialog& chooser) { return browseAsAView(chooser, dataFolder); });
    emit m_window->pageView()->linkClicked(pageCommand("importconnect"));
    QTRY_VERIFY_WITH_TIMEOUT(importChooser.done(), 60000);
    QVERIFY2(importChooser.failure().isEmpty(), qPrintable(importChooser.failure()));

    emit m_window->pageView()->linkClicked(pageCommand("enableconnect", keeping));
    QTRY_VERIFY(connectionEnabled(keeping));

    QVERIFY(mail.addMessages("shop", "INBOX", orderMessages(104, 106)).ok());
    QVERIFY(mail.addMessages("returns", "INBOX", orderMessages(201, 202)).ok());
    // The scheduled import runs in its own runtime folder and must see the enable the window just
    // wrote.
    const QString scheduled = RunScheduledImport(m_home->path() + "/scheduled-1");
    QVERIFY2(scheduled.isEmpty(), qPrintable(scheduled));
    const QString database = ConfigDatabasePath(QFileInfo(dataFolder).canonicalFilePath());
    // After the import ends, the -wal file the window has open must still be the one on disk, and
    // the window must still hold its SQLite locks.
    const QString wal = heldFileIsOnDisk(database + "-wal");
    QVERIFY2(wal.isEmpty(), qPrintable(wal));
    QVERIFY(HoldsSqliteLocks(database));
    // The connection enabled in the window ran in the scheduled import.
    QCOMPARE(SqlProbe::scalar(target, "SELECT COUNT(*) FROM orders WHERE order_number IN (201, 202)"), 2);

    QVERIFY(mail.addMessages("returns", "INBOX", orderMessages(203, 204)).ok());
    // A count of 2 shows that 201 and 202, taken by the scheduled import, are not taken again;
    // only 203 and 204 are new.
    QCOMPARE(runFromThePage(keeping), 2);
    const QString again = RunScheduledImport(m_home->path() + "/scheduled-2");
    QVERIFY2(again.isEmpty(), qPrintable(again));

    const auto numbers = SqlProbe::rows(target, "SELECT order_number FROM orders ORDER BY order_number");
    QVERIFY(numbers.ok());
    QStringList imports;
    for (const QStringList& row : numbers.value())
        imports << row.value(0);
    // Each order appears exactly once: 101 to 106 from "shop" over the window's run and the first
    // scheduled import, 201 to 204 from "returns".
    QCOMPARE(imports, (QStringList{"101", "102", "103", "104", "105", "106", "201", "202", "203", "204"}));
    const QString config = SqlProbe::sqliteConnectString(database);
    // Ten journal rows with ten distinct message ids means one row per message, none lost and none
    // doubled.
    QCOMPARE(SqlProbe::scalar(config, "SELECT COUNT(*) FROM TAVROLIN_EML"), 10);
    QCOMPARE(SqlProbe::scalar(config, "SELECT COUNT(DISTINCT MSGID) FROM TAVROLIN_EML"), 10);
}

void MainWindowTest::timerDialogRestartsTheIntervalAndRebuildsThePageShown()
{
    makeWindow();
    m_window->OnInitDialog(false);
    // With no timer set, the page shows texts 455 and 457.
    QVERIFY(m_window->pageView()->html().contains("<p>#455 #457</p>"));
    // Posts a callback that runs once the timer dialog's modal loop is going, sets the minutes and
    // accepts it; OnBnClickedTimer returns only after that.
    const auto setMinutes = [](int minutes) {
        QTimer::singleShot(0, [minutes] {
            if (auto* dialog = qobject_cast<SetupTimer*>(QApplication::activeModalWidget())) {
                dialog->minutes()->setValue(minutes);
                dialog->accept();
            }
        });
    };
    m_now += 100;
    setMinutes(30);
    m_window->OnBnClickedTimer();
    // Accepting the dialog restarts the interval from the clock's current value.
    QCOMPARE(m_runs->lastRunTime(), m_now);
    QCOMPARE(appSettings().values().m_nTimerMinutes, 30);
    QVERIFY(m_window->pageView()->html().contains("<p>#455 30 #456</p>"));
    QTRY_VERIFY(lineEndingWith(listLines(), " #1433 30 #1434") >= 0);

    // From the message log the page stays, and the interval's line still comes.
    m_window->OnBnClickedMessageLog();
    const QString logPage = m_window->pageView()->html();
    setMinutes(0);
    m_window->OnBnClickedTimer();
    QCOMPARE(m_window->pageView()->html(), logPage);
    // The start logged the first.
    const auto timerOffLines = [this] {
        const QStringList lines = listLines();
        return std::count_if(lines.begin(), lines.end(), [](const QString& line) { return line.endsWith(" #1436"); });
    };
    // Turning the timer off logs text 1436 a second time after the start's.
    QTRY_COMPARE(timerOffLines(), 2);
}

void MainWindowTest::messageLogListsTodayAndARunEndRebuildsItWhileShown()
{
    // Adds one journal row for connection 3, received at the test clock, while holding the
    // database lock.
    const auto addRow = [this](const QString& subject) {
        const auto guard = configDatabase().lock();
        CTAVROLIN_EML set(configDatabase());
        set.m_filter = RecordFilter::byId(-1);
        QVERIFY(set.Open().ok() && set.AddNew().ok());
        set.m_CONID = 3;
        set.m_RECORDS = 1;
        set.m_RECEIVED = QDateTime::fromSecsSinceEpoch(m_now);
        set.m_SUBJECT = subject;
        QVERIFY(set.Update().ok());
    };
    // Script markup as a subject checks that the log page escapes it.
    addRow("<script>alert(1)</script>");
    makeWindow();
    m_window->OnInitDialog(false);
    // A filter for another day and connection is replaced by today's filter when the log page is
    // opened from the menu.
    m_window->setLogFilter(MessageLogFilter::day(QDate(2001, 1, 1), 3));
    m_window->OnBnClickedMessageLog();
    QCOMPARE(m_window->logFilter(), MessageLogFilter::day(QDateTime::fromSecsSinceEpoch(m_now).date()));
    const QString page = m_window->pageView()->html();
    QVERIFY(page.contains("<p class=\"title\">1 #1339 #280</p>"));
    QVERIFY(page.contains("<td>&lt;script&gt;alert(1)&lt;/script&gt;</td>"));

    addRow("second");
    // Emitting runFinished by hand rebuilds the shown log page, which then lists both rows.
    emit m_runs->runFinished(0);
    QTRY_VERIFY(m_window->pageView()->html().contains("<p class=\"title\">2 #279 #280</p>"));
    // Another page shown stays as it is when a run ends.
    m_window->ShowPage(PageRef::accounts());
    const QString accounts = m_window->pageView()->html();
    addRow("third");
    emit m_runs->runFinished(0);
    // processEvents lets any queued rebuild run before the comparison, so an unchanged page means
    // no rebuild was made.
    QCoreApplication::processEvents();
    QCOMPARE(m_window->pageView()->html(), accounts);
}

TAVROLIN_PAGE_QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"

