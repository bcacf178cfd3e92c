#pragma once

#include "pages/MessageLogFilter.h"
#include "pages/PageRef.h"
#include "ui/MainWindowLayout.h"
#include "ui/PageView.h"
#include "ui/TrayIcon.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class AppSettings;
class CStaticMenu;
class DesktopShell;
class PageCommandDispatcher;
class QListWidget;
class QListWidgetItem;
class RunControl;
class WindowPageContext;

// The main window: the band of menu and icon buttons, the page area and the activity log list. It starts
// runs from its run button, the tray menu and a 10-second timer, hides to the tray instead of closing while
// a timer interval is set, and on exit waits for a stopping run while it keeps painting. Runs reach it only
// through the run control's signals, queued to the GUI thread.
class CTavrolinDlg : public QWidget
{
    Q_OBJECT

public:
    using Clock = std::function<qint64()>;  // seconds since the epoch

    CTavrolinDlg(AppSettings& settings, RunControl& runs, TrayIcon& tray, DesktopShell& shell, Clock clock = {},
                 QWidget* parent = nullptr);
    ~CTavrolinDlg() override;

    // After the settings are loaded: icons, tray, buttons, log list, start line, first page, placement,
    // timer line and the timer.
    void OnInitDialog(bool autoMode);

    void RequestRun(int connectionId);
    void UpdateCaption();

    // The show-window request of a second start.
    void OnShowUI();
    void OnTrayShow();
    void OnTrayHide();
    void OnTrayExit();
    void OnTraySynchronize() { OnBnClickedRun(); }
    void OnBnClickedRun();
    void OnBnClickedStop();
    void OnBnClickedHelp();
    // The timer set-up; after OK the interval counts from now, is logged, and the page that shows it is rebuilt.
    void OnBnClickedTimer();
    // All connections today.
    void OnBnClickedMessageLog();
    void OnTimer();

    // Builds and shows the page; the menu button of the page shown is disabled. A list that cannot be
    // read shows its error in a box and the page shows the empty-list row.
    void ShowPage(const PageRef& page);

    // Page state: the connection the pages have chosen (-1 for none) and the message log's filter, at
    // the start all connections today.
    int currentConnection() const { return m_nCurrentConnection; }
    void setCurrentConnection(int id) { m_nCurrentConnection = id; }
    const MessageLogFilter& logFilter() const { return m_logFilter; }
    void setLogFilter(const MessageLogFilter& filter) { m_logFilter = filter; }

    bool isAutoMode() const { return m_autoMode; }
    bool isCompact() const { return m_layout.compact; }
    const MainWindowLayout& currentLayout() const { return m_layout; }
    QListWidget* logList() const { return m_logList; }
    PageView* pageView() const { return m_pageView; }
    CStaticMenu* runButton() const { return m_runButton; }
    CStaticMenu* stopButton() const { return m_stopButton; }
    CStaticMenu* exitButton() const { return m_exitButton; }
    CStaticMenu* timerButton() const { return m_timerButton; }
    CStaticMenu* helpButton() const { return m_helpButton; }
    QTimer& runTimer() { return m_timer; }

    static QString caption();

signals:
    // The exit path has finished: the application may end.
    void exited();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    CStaticMenu* addMenuButton(const QString& picture, int captionSlot);
    CStaticMenu* addIconButton(const QString& picture, const QString& name);
    void createTray();
    void showTrayIcon();
    // The notification area came after the window: the icon goes there, and so does an /auto window.
    void moveIntoTray();
    // Marks the page's menu button and gives the place the page opens at.
    PageView::Place markPage(const PageRef& page);
    void showSettingsPage();
    void showAccountsPage();
    void showConnectionsPage();
    void showConnectionEditorPage(int connectionId);
    void showMessageLogPage();
    void addLogLine(const QString& line);
    void logTimerLine();
    void setRunning(bool running);
    void showBalloon(const QString& title, const QString& text);
    void notify(int textSlot);
    void openTodaysLog();
    void waitForRunEnd();
    void RestoreWindowPlacement();
    void SaveWindowPlacement();
    bool hasTray() const;

    AppSettings& m_settings;
    RunControl& m_runs;
    TrayIcon& m_tray;
    DesktopShell& m_shell;
    Clock m_clock;

    CStaticMenu* m_connectionsButton = nullptr;
    CStaticMenu* m_accountsButton = nullptr;
    CStaticMenu* m_messageLogButton = nullptr;
    CStaticMenu* m_settingsButton = nullptr;
    CStaticMenu* m_runButton = nullptr;
    CStaticMenu* m_stopButton = nullptr;
    CStaticMenu* m_helpButton = nullptr;
    CStaticMenu* m_timerButton = nullptr;
    CStaticMenu* m_exitButton = nullptr;
    PageView* m_pageView = nullptr;
    QListWidget* m_logList = nullptr;

    std::unique_ptr<WindowPageContext> m_pageContext;
    std::unique_ptr<PageCommandDispatcher> m_dispatcher;

    MainWindowLayout m_layout;
    QTimer m_timer;
    int m_nCurrentConnection = -1;
    MessageLogFilter m_logFilter;
    PageRef m_page;
    bool m_autoMode = false;
    bool m_trayCreated = false;
    bool m_exiting = false;
    bool m_exited = false;
};
