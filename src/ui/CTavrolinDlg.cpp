/*
 * Builds and drives the main window. It has a band of menu and icon buttons, a page view showing
 * HTML pages built from the configuration database, and a log list fed by the run control. Each
 * page goes through ShowPage, whose show functions call markPage first to record the page and
 * disable its button, then build and show the HTML. Run-control signals arrive queued and switch
 * between run and stop, the tray animation and the list pages. OnInitDialog follows construction
 * and creates the tray, restores the placement and starts the timer. Closing either hides the
 * window or goes through OnTrayExit, which waits for a running run.
 */
#include "ui/CTavrolinDlg.h"

#include "app/ActivityLog.h"
#include "app/AppSettings.h"
#include "app/Autostart.h"
#include "app/IniFile.h"
#include "app/Version.h"
#include "app/WindowPlacement.h"
#include "base/LanguageTexts.h"
#include "base/TextFormat.h"
#include "engine/EmlLog.h"
#include "engine/RunControl.h"
#include "pages/AccountsPage.h"
#include "pages/ConnectionEditorPage.h"
#include "pages/ConnectionsPage.h"
#include "pages/MessageLogPage.h"
#include "pages/PageCommandDispatcher.h"
#include "pages/SettingsPage.h"
#include "store/ConnectionFields.h"
#include "ui/CStaticMenu.h"
#include "ui/DesktopShell.h"
#include "ui/PageView.h"
#include "ui/Pictures.h"
#include "ui/RunTimer.h"
#include "ui/SetupTimer.h"
#include "ui/WidgetMessageBox.h"
#include "ui/WindowPageContext.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QScreen>
#include <QShortcut>

#include <algorithm>

namespace {

constexpr int kBalloonMs = 10000;
constexpr int kAnimationFrameMs = 500;
const QColor kBandColour(225, 226, 227);
const QColor kLineColour(176, 190, 197);
const QColor kLogBackground(247, 247, 247);
const QColor kLogText(38, 50, 56);

// An empty face keeps the fallback unchanged. A pixel height of 0 or less keeps the face's default
// size.
QFont fontOf(const FontSpec& spec, const QFont& fallback)
{
    if (spec.face.isEmpty())
        return fallback;
    QFont font(spec.face);
    if (spec.pixelHeight > 0)
        font.setPixelSize(spec.pixelHeight);
    return font;
}

}  // namespace

// A null clock is replaced by the system clock, and the message-log filter starts at the clock's
// current day.
CTavrolinDlg::CTavrolinDlg(AppSettings& settings, RunControl& runs, TrayIcon& tray, DesktopShell& shell, Clock clock,
                           QWidget* parent)
    : QWidget(parent), m_settings(settings), m_runs(runs), m_tray(tray), m_shell(shell),
      m_clock(clock ? std::move(clock) : [] { return QDateTime::currentSecsSinceEpoch(); }),
      m_logFilter(MessageLogFilter::day(QDateTime::fromSecsSinceEpoch(m_clock()).date()))
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setMinimumSize(m_settings.values().m_nMinWidth, m_settings.values().m_nMinHeight);
    UpdateCaption();
    setWindowIcon(Pictures::icon(QStringLiteral("tavrolin")));

    m_connectionsButton = addMenuButton(QStringLiteral("connections"), 10);
    m_accountsButton = addMenuButton(QStringLiteral("accounts"), 11);
    m_messageLogButton = addMenuButton(QStringLiteral("messagelog"), 13);
    m_settingsButton = addMenuButton(QStringLiteral("settings"), 12);
    const bool german = m_settings.values().m_bGerman;
    m_runButton = addIconButton(QStringLiteral("run"), TrayIcon::commandText(TrayIcon::Command::Synchronize, german));
    m_stopButton = addIconButton(QStringLiteral("stop"), lang(1376));
    m_timerButton = addIconButton(QStringLiteral("timer"), lang(458));
    m_helpButton = addIconButton(QStringLiteral("help"), lang(333));
    m_exitButton = addIconButton(QStringLiteral("exit"), TrayIcon::commandText(TrayIcon::Command::Exit, german));

    // Starts at the band's height and takes the smallest fit of the four menu buttons. Fits of 33,
    // 33, 28 and 33 give all four buttons 28 px.
    int captionPixels = MainWindowLayout::kMenuButton.height();
    for (const CStaticMenu* button : {m_connectionsButton, m_accountsButton, m_messageLogButton, m_settingsButton})
        captionPixels = std::min(captionPixels, button->fittingCaptionPixels());
    for (CStaticMenu* button : {m_connectionsButton, m_accountsButton, m_messageLogButton, m_settingsButton})
        button->setCaptionPixels(captionPixels);

    // A shortcut, not a key handler: the page view takes the keys while it has the focus.
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::close, Qt::WindowShortcut);
    connect(m_connectionsButton, &QAbstractButton::clicked, this, [this] { ShowPage(PageRef::connections()); });
    connect(m_accountsButton, &QAbstractButton::clicked, this, [this] { ShowPage(PageRef::accounts()); });
    // The message log goes through its own handler, which resets the filter to today before
    // showing the page.
    connect(m_messageLogButton, &QAbstractButton::clicked, this, &CTavrolinDlg::OnBnClickedMessageLog);
    connect(m_settingsButton, &QAbstractButton::clicked, this, [this] { ShowPage(PageRef::settings()); });
    connect(m_runButton, &QAbstractButton::clicked, this, &CTavrolinDlg::OnBnClickedRun);
    connect(m_stopButton, &QAbstractButton::clicked, this, &CTavrolinDlg::OnBnClickedStop);
    connect(m_timerButton, &QAbstractButton::clicked, this, &CTavrolinDlg::OnBnClickedTimer);
    connect(m_helpButton, &QAbstractButton::clicked, this, &CTavrolinDlg::OnBnClickedHelp);
    connect(m_exitButton, &QAbstractButton::clicked, this, &CTavrolinDlg::OnTrayExit);

    m_pageView = new PageView(this);
    // Clicked links in the page view reach the dispatcher as URLs. The dispatcher acts on them
    // through this page context.
    m_pageContext = std::make_unique<WindowPageContext>(*this, m_settings, m_runs, m_shell, m_clock);
    m_dispatcher = std::make_unique<PageCommandDispatcher>(m_settings, *m_pageContext);
    connect(m_pageView, &PageView::linkClicked, this, [this](const QUrl& url) { m_dispatcher->dispatch(url); });

    m_logList = new QListWidget(this);
    m_logList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_logList->setUniformItemSizes(true);
    m_logList->setAccessibleName(QStringLiteral("Application Log"));
    QPalette logPalette = m_logList->palette();
    logPalette.setColor(QPalette::Base, kLogBackground);
    logPalette.setColor(QPalette::Text, kLogText);
    m_logList->setPalette(logPalette);
    // A double-click on any row opens today's log file, not a file of that row.
    connect(m_logList, &QListWidget::itemDoubleClicked, this, &CTavrolinDlg::openTodaysLog);

    // Lines of every thread arrive through the run control, queued to this thread.
    for (const QString& line : m_settings.activityLog().listLines())
        addLogLine(line);
    // Connected after the saved lines are listed, so those lines come first in the list.
    connect(&m_runs, &RunControl::logLine, this, &CTavrolinDlg::addLogLine, Qt::QueuedConnection);
    connect(&m_runs, &RunControl::runStarted, this, [this] { setRunning(true); }, Qt::QueuedConnection);
    connect(&m_runs, &RunControl::runFinished, this, [this] {
        setRunning(false);
        // The list shows the rows as the run left them.
        if (m_page == PageRef::connections() || m_page == PageRef::messageLog())
            ShowPage(m_page);
    }, Qt::QueuedConnection);
    connect(&m_runs, &RunControl::balloon, this, &CTavrolinDlg::showBalloon, Qt::QueuedConnection);
    // Lets a window that started with no notification area move into it once it appears.
    connect(&m_tray, &TrayIcon::areaAppeared, this, &CTavrolinDlg::moveIntoTray);
    connect(&m_tray, &TrayIcon::commandChosen, this, [this](TrayIcon::Command command) {
        switch (command) {
        case TrayIcon::Command::Synchronize:
            OnTraySynchronize();
            break;
        case TrayIcon::Command::Show:
            OnTrayShow();
            break;
        case TrayIcon::Command::Hide:
            OnTrayHide();
            break;
        case TrayIcon::Command::Exit:
            OnTrayExit();
            break;
        }
    });
    connect(&m_timer, &QTimer::timeout, this, &CTavrolinDlg::OnTimer);
    // Run and stop share one place. Stop stays hidden until setRunning(true).
    m_stopButton->hide();
    // Only a starting size. RestoreWindowPlacement later sets the real geometry.
    resize(MainWindowLayout::kCompactWidth, m_settings.values().m_nMinHeight);
}

CTavrolinDlg::~CTavrolinDlg() = default;

QString CTavrolinDlg::caption()
{
    return QStringLiteral("Dravik Tavrolin %1.%2").arg(Version::kMajor).arg(Version::kMinor);
}

void CTavrolinDlg::UpdateCaption()
{
    setWindowTitle(caption());
}

CStaticMenu* CTavrolinDlg::addMenuButton(const QString& picture, int captionSlot)
{
    // Using the disabled look means the current page's disabled button shows the current-page
    // look.
    auto* button = new CStaticMenu(picture, MainWindowLayout::kMenuButton, this);
    button->setUsesDisabledLook(true);
    button->SetMenuText(lang(captionSlot));
    return button;
}

// A picture alone says nothing to a screen reader, nor to a user who does not know it: its name says both.
CStaticMenu* CTavrolinDlg::addIconButton(const QString& picture, const QString& name)
{
    // Icon buttons are kIconButtonWidth wide and as high as the band, with no caption.
    auto* button = new CStaticMenu(picture, QSize(MainWindowLayout::kIconButtonWidth, MainWindowLayout::kMenuButton.height()),
                                   this);
    button->setToolTip(name);
    button->setAccessibleName(name);
    return button;
}

// The tray comes first, so the later steps can use hasTray. The timer starts last, after placement
// and the timer line.
void CTavrolinDlg::OnInitDialog(bool autoMode)
{
    m_autoMode = autoMode;
    createTray();
    m_logList->setFont(fontOf(m_settings.values().m_fonts.log, m_logList->font()));
    m_settings.AddLogLine(formatText(QStringLiteral("%s Dravik Tavrolin %d.%d.%d"),
                                     {lang(1400), Version::kMajor, Version::kMinor, Version::kBuild}));
    ShowPage(PageRef::connections());
    if (m_runs.isRunning())
        setRunning(true);
    RestoreWindowPlacement();
    logTimerLine();
    m_timer.start(RunTimer::kTickMs);
}

bool CTavrolinDlg::hasTray() const
{
    return m_trayCreated;
}

void CTavrolinDlg::createTray()
{
    // Without an area the tray is only watched for. m_trayCreated stays false until moveIntoTray
    // runs.
    if (!m_tray.isAvailable()) {
        m_tray.WatchForArea();
        return;
    }
    showTrayIcon();
    // The greeting notification appears only when the window was not started in auto mode.
    if (!m_autoMode)
        notify(1301);
}

void CTavrolinDlg::showTrayIcon()
{
    m_tray.CreateTrayIcon(lang(1300), m_settings.values().m_bGerman);
    m_tray.SetTrayTip(caption());
    m_trayCreated = true;
}

void CTavrolinDlg::moveIntoTray()
{
    // Guards against creating the icon twice, or creating it during exit.
    if (m_trayCreated || m_exiting)
        return;
    showTrayIcon();
    // Catches the tray animation up with a run that started before the area appeared.
    setRunning(m_runs.isRunning());
    // A start at log-in that found no area only minimised the window; now it goes where /auto puts it.
    if (m_autoMode && isMinimized())
        hide();
}

PageView::Place CTavrolinDlg::markPage(const PageRef& page)
{
    // The page built again after a change keeps its place, so that a change below the fold stays in sight.
    const PageView::Place place = page == m_page ? PageView::Place::Kept : PageView::Place::Top;
    // Every menu button except the one of the page's kind is enabled. The connection editor has no
    // button, so it leaves all four enabled.
    const std::pair<PageRef::Kind, CStaticMenu*> buttons[] = {{PageRef::Kind::Connections, m_connectionsButton},
                                                              {PageRef::Kind::Accounts, m_accountsButton},
                                                              {PageRef::Kind::MessageLog, m_messageLogButton},
                                                              {PageRef::Kind::Settings, m_settingsButton}};
    for (const auto& [which, button] : buttons)
        button->setEnabled(which != page.kind);
    m_page = page;
    // The run button uses this id, so it follows the last page shown.
    m_nCurrentConnection = page.connectionId;
    return place;
}

void CTavrolinDlg::ShowPage(const PageRef& page)
{
    switch (page.kind) {
    case PageRef::Kind::Connections:
        showConnectionsPage();
        return;
    case PageRef::Kind::Accounts:
        showAccountsPage();
        return;
    case PageRef::Kind::Settings:
        showSettingsPage();
        return;
    case PageRef::Kind::MessageLog:
        showMessageLogPage();
        return;
    case PageRef::Kind::ConnectionEditor:
        showConnectionEditorPage(page.connectionId);
        return;
    }
}

namespace {

// The rows of a list, or none after its error was shown.
template <typename T>
std::vector<T> listOrReport(const Result<std::vector<T>>& list)
{
    // The error box has no parent. The empty list still lets the page be built.
    if (list)
        return list.value();
    WidgetMessageBox::show(nullptr, list.error(), QString(), MessageIcon::Stop);
    return {};
}

}  // namespace

void CTavrolinDlg::showSettingsPage()
{
    const PageView::Place place = markPage(PageRef::settings());
    const QDate today = QDateTime::fromSecsSinceEpoch(m_clock()).date();
    m_pageView->ShowHtml(BuildSettingsPage(m_settings.values(), IsAutostartSet(), today), place);
}

void CTavrolinDlg::showAccountsPage()
{
    const PageView::Place place = markPage(PageRef::accounts());
    m_pageView->ShowHtml(BuildAccountsPage(listOrReport(ReadAccounts(AccountList::MailAccounts))), place);
}

void CTavrolinDlg::showMessageLogPage()
{
    const PageView::Place place = markPage(PageRef::messageLog());
    const MessageLogFilter& filter = m_logFilter;
    // A negative connection id shows no connection name.
    const QString name = filter.connectionId < 0 ? QString() : GetConnectionName(filter.connectionId);
    const auto rows = listOrReport(ReadEmlLog(filter.connectionId, filter.start, filter.end));
    m_pageView->ShowHtml(BuildMessageLogPage(filter, name, rows, m_settings.values().m_bUsDateFormat), place);
}

void CTavrolinDlg::showConnectionsPage()
{
    const PageView::Place place = markPage(PageRef::connections());
    const auto connections = listOrReport(ReadConnections());
    // One failure, one box: without the connections the account list is not needed.
    const auto accounts = connections.empty() ? std::vector<AccountEntry>()
                                              : listOrReport(ReadAccounts(AccountList::All));
    m_pageView->ShowHtml(BuildConnectionsPage(m_settings.values(), connections, accounts), place);
}

void CTavrolinDlg::showConnectionEditorPage(int connectionId)
{
    // A row that cannot be read shows the list instead of a half-filled page.
    const Result<std::optional<ConnectionDetails>> read = ReadConnectionDetails(connectionId);
    if (!read)
        WidgetMessageBox::show(nullptr, read.error(), QString(), MessageIcon::Stop);
    // A missing row, an empty optional, also falls back to the list, but without a box.
    if (!read || !read.value()) {
        showConnectionsPage();
        return;
    }
    std::optional<AccountEntry> account;
    AccountEntry found;
    found.id = read.value()->accountId;
    // -1 marks "not found". Only when GetAccountEmail changes it is the account passed to the
    // page.
    found.serverType = -1;
    found.email = GetAccountEmail(found.id, &found.serverType);
    if (found.serverType != -1)
        account = found;
    // Marked only after a successful read. A failed read leaves the page that showConnectionsPage
    // marked.
    const PageView::Place place = markPage(PageRef::connectionEditor(connectionId));
    const FieldLocale locale = FieldLocale::of(m_settings.values().m_bGerman);
    m_pageView->ShowHtml(BuildConnectionEditorPage(*read.value(), account, locale), place);
}

void CTavrolinDlg::addLogLine(const QString& line)
{
    m_logList->addItem(line);
    // Drops the oldest rows from the top until at most kMaxListLines remain.
    while (m_logList->count() > ActivityLog::kMaxListLines)
        delete m_logList->takeItem(0);
    m_logList->scrollToBottom();
}

void CTavrolinDlg::logTimerLine()
{
    const int minutes = m_settings.values().m_nTimerMinutes;
    // 0 minutes means the timer is off.
    if (minutes == 0)
        m_settings.AddLogLine(lang(1436));
    else
        m_settings.AddLogLine(lang(1433) + QLatin1Char(' ') + minutesText(minutes, 1434));
}

void CTavrolinDlg::setRunning(bool running)
{
    m_runButton->setVisible(!running);
    m_stopButton->setVisible(running);
    // Re-enables stop, which OnBnClickedStop disables while a stop is pending.
    m_stopButton->setEnabled(true);
    // During exit, waitForRunEnd sets the title instead.
    if (!running && !m_exiting)
        setWindowTitle(caption());
    if (!hasTray())
        return;
    if (running)
        m_tray.StartTrayAnimation(kAnimationFrameMs);
    else
        m_tray.StopTrayAnimation();
}

void CTavrolinDlg::showBalloon(const QString& title, const QString& text)
{
    // Shown for 10 s.
    if (hasTray())
        m_tray.ShowTrayBalloon(text, title, kBalloonMs);
    else
        m_settings.AddLogLine(text);  // no notification area: the log is where the user looks
}

void CTavrolinDlg::notify(int textSlot)
{
    m_runs.ShowTrayNotification(lang(textSlot), lang(1300));
}

void CTavrolinDlg::RequestRun(int connectionId)
{
    m_runs.StartRun(connectionId);
}

void CTavrolinDlg::OnBnClickedRun()
{
    // -1 runs every connection and gets its own notification text.
    if (m_nCurrentConnection == -1) {
        notify(1306);
        RequestRun(-1);
    } else {
        notify(1307);
        RequestRun(m_nCurrentConnection);
    }
}

void CTavrolinDlg::OnBnClickedStop()
{
    // A second click while a stop is pending does nothing, because the button is disabled.
    if (!m_runs.isRunning() || !m_stopButton->isEnabled())
        return;
    m_runs.RequestStop();
    // The run ends at its next message boundary, or within a quarter of a second while it opens a
    // mailbox: until then the button, the title and the log show that the stop is on its way.
    m_stopButton->setEnabled(false);
    setWindowTitle(caption() + QStringLiteral(" - ") + lang(1309));
    m_settings.AddLogLine(lang(1309));
}

void CTavrolinDlg::OnBnClickedHelp()
{
    m_shell.open(QUrl(lang(29)));
}

void CTavrolinDlg::OnBnClickedTimer()
{
    SetupTimer dialog(m_settings, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Only an accepted dialog resets the last run time to now, so the new interval counts from
    // this moment.
    m_runs.setLastRunTime(m_clock());
    logTimerLine();
    // Both pages show the interval.
    if (m_page == PageRef::settings() || m_page == PageRef::connections())
        ShowPage(m_page);
}

void CTavrolinDlg::OnBnClickedMessageLog()
{
    m_logFilter = MessageLogFilter::day(QDateTime::fromSecsSinceEpoch(m_clock()).date());
    ShowPage(PageRef::messageLog());
}

void CTavrolinDlg::OnTimer()
{
    const RunTimer::Decision decision = RunTimer::decide(m_settings.values().m_nTimerMinutes, m_runs.lastRunTime(),
                                                         m_clock(), m_runs.isRunning());
    // A non-negative restartFrom moves the last run time that the next decision measures from.
    if (decision.restartFrom >= 0)
        m_runs.setLastRunTime(decision.restartFrom);
    if (decision.start) {
        m_settings.AddLogLine(lang(1435));
        RequestRun(-1);
    }
}

void CTavrolinDlg::openTodaysLog()
{
    // The day file is chosen by the system date.
    const QString path = ActivityLog::dayFilePath(m_settings.values().m_strLogFolder, QDate::currentDate());
    m_pageContext->OpenPlainFile(m_settings, path);
}

void CTavrolinDlg::OnShowUI()
{
    // Clearing auto mode keeps showEvent from hiding the window again.
    m_autoMode = false;
    showNormal();
    raise();
    activateWindow();
    notify(1304);
}

void CTavrolinDlg::OnTrayShow()
{
    m_autoMode = false;
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

void CTavrolinDlg::OnTrayHide()
{
    // Without a notification area a hidden window could not be found again.
    if (!hasTray()) {
        showMinimized();
        return;
    }
    // The placement is saved only while the window is visible.
    if (isVisible())
        SaveWindowPlacement();
    hide();
    notify(1303);
}

void CTavrolinDlg::OnTrayExit()
{
    // close() below calls closeEvent, which could call this again. The flag and m_exited keep that
    // to one pass.
    if (m_exiting)
        return;
    m_exiting = true;
    // Disables the whole window. The menu buttons are not disabled themselves, so they keep their
    // normal look.
    setEnabled(false);
    waitForRunEnd();
    if (isVisible())
        SaveWindowPlacement();
    m_settings.AddLogLine(lang(1405));
    if (hasTray())
        m_tray.DeleteTrayIcon();
    m_timer.stop();
    // Set before close so that closeEvent accepts instead of hiding or exiting again.
    m_exited = true;
    close();
    emit exited();
}

void CTavrolinDlg::waitForRunEnd()
{
    if (!m_runs.isRunning())
        return;
    m_runs.RequestStop();
    setWindowTitle(caption() + QStringLiteral(" - ") + lang(1309));
    // Keeps painting and taking the run's lines while it stops at its next poll.
    QEventLoop loop;
    QTimer poll;
    // Checks every 100 ms and ends the loop once the run has stopped.
    connect(&poll, &QTimer::timeout, &loop, [this, &loop] {
        if (!m_runs.isRunning())
            loop.quit();
    });
    poll.start(100);
    // A run that already ended skips the loop, so exec is never entered with nothing left to wait
    // for.
    if (m_runs.isRunning())
        loop.exec();
    m_runs.WaitForRunEnd();
    QCoreApplication::sendPostedEvents(this);  // the run's last lines and its end
    UpdateCaption();
}

void CTavrolinDlg::RestoreWindowPlacement()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen, an area of 1280 x 800 is assumed.
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    const QRect desktop = screen ? screen->virtualGeometry() : available;
    const SettingsValues values = m_settings.values();
    const ScreenSize size{available.width(), available.height(), desktop.width(), desktop.height()};
    const WindowPlacementPlan plan = PlanWindowPlacement(ReadWindowRect(IniFile(values.m_strIniPath), size), size,
                                                         values.m_nMinWidth, values.m_nMinHeight, m_autoMode);
    QRect rect(plan.rect.left, plan.rect.top, plan.rect.width(), plan.rect.height());
    // A placement from another screen set-up, or an absurd one, opens on the screen at a size that fits.
    if (!desktop.intersects(rect) || rect.width() > desktop.width() || rect.height() > desktop.height()) {
        // A 3000 x 2000 rect on a 1920 x 1040 area becomes 1920 x 1040, never smaller than the
        // minimum size.
        rect.setSize(rect.size().boundedTo(available.size()).expandedTo(minimumSize()));
        rect.moveCenter(available.center());
    }
    // Stores the planned rect, not the one adjusted to the screen.
    m_settings.change([&](SettingsValues& v) { v.m_rcWindow = plan.rect; });
    setGeometry(rect);
    // In auto mode with a tray the window is never shown. Without a tray it is minimised so it can
    // still be found.
    if (m_autoMode) {
        if (!hasTray())
            showMinimized();
        return;
    }
    if (plan.maximised)
        showMaximized();
    else
        show();
}

void CTavrolinDlg::SaveWindowPlacement()
{
    const QRect frame = geometry();
    const WindowShow shown = isMinimized() ? WindowShow::Minimised : isMaximized() ? WindowShow::Maximised
                                                                                  : WindowShow::Normal;
    // QRect's right and bottom are inclusive, so adding 1 gives the exclusive edges that
    // WindowRect stores.
    const WindowRect rect{frame.left(), frame.top(), frame.right() + 1, frame.bottom() + 1};
    SaveWindowRect(IniFile(m_settings.values().m_strIniPath), shown, rect);
}

void CTavrolinDlg::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The layout is worked out again on each resize, and paintEvent draws its lines from it.
    m_layout = MainWindowLayout::forClientSize(size());
    const QRect menus[] = {m_layout.connections, m_layout.accounts, m_layout.messageLog, m_layout.settings};
    CStaticMenu* const menuButtons[] = {m_connectionsButton, m_accountsButton, m_messageLogButton, m_settingsButton};
    for (int i = 0; i < 4; ++i) {
        menuButtons[i]->setGeometry(menus[i]);
        // The compact band cuts the caption off: the tip gives it back.
        menuButtons[i]->setToolTip(m_layout.compact ? menuButtons[i]->text() : QString());
    }
    m_runButton->setGeometry(m_layout.runStop);
    // Both share one rect. setRunning decides which of the two is visible.
    m_stopButton->setGeometry(m_layout.runStop);
    m_timerButton->setGeometry(m_layout.timer);
    m_helpButton->setGeometry(m_layout.help);
    m_exitButton->setGeometry(m_layout.exit);
    m_pageView->setGeometry(m_layout.page);
    m_logList->setGeometry(m_layout.log);
    update();
}

void CTavrolinDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    // The band is as high as the menu buttons.
    painter.fillRect(QRect(0, 0, width(), MainWindowLayout::kMenuButton.height()), kBandColour);
    painter.setPen(kLineColour);
    for (const int x : m_layout.separators)
        painter.drawLine(x, 0, x, m_layout.bandBottom - 1);
    painter.drawLine(0, m_layout.bandBottom, width() - 1, m_layout.bandBottom);
    painter.drawLine(0, m_layout.logTop, width() - 1, m_layout.logTop);
}

void CTavrolinDlg::closeEvent(QCloseEvent* event)
{
    // Only OnTrayExit sets m_exited, so only its own close() gets through.
    if (m_exited) {
        event->accept();
        return;
    }
    event->ignore();
    // With the timer set, closing hides the window so the timer keeps running. Without it, closing
    // exits.
    if (m_settings.values().m_nTimerMinutes != 0)
        OnTrayHide();
    else
        OnTrayExit();
}

void CTavrolinDlg::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return;  // Enter never ends the window
    default:
        QWidget::keyPressEvent(event);
    }
}

void CTavrolinDlg::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The hide is queued, so it happens after the show has finished and the window stays in the
    // tray.
    if (m_autoMode && hasTray())
        QMetaObject::invokeMethod(this, &QWidget::hide, Qt::QueuedConnection);  // stays in the tray
}
