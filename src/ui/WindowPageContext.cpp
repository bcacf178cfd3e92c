#include "ui/WindowPageContext.h"

#include "engine/RunControl.h"
#include "ui/CTavrolinDlg.h"
#include "ui/DesktopShell.h"
#include "ui/WidgetMessageBox.h"

#include <QFileDialog>

WindowPageContext::WindowPageContext(CTavrolinDlg& window, RunControl& runs, DesktopShell& shell, Clock clock)
    : m_window(window), m_runs(runs), m_shell(shell), m_clock(std::move(clock))
{
}

void WindowPageContext::ShowSettingsPage()
{
    m_window.ShowSettingsPage();
}

void WindowPageContext::OpenTimerDialog()
{
    m_window.OnBnClickedTimer();
}

void WindowPageContext::ShowMessage(const QString& text, const QString& caption, MessageIcon icon)
{
    WidgetMessageBox::show(&m_window, text, caption, icon);
}

QString WindowPageContext::BrowseForFolder(const QString& title, const QString& startFolder)
{
    return QFileDialog::getExistingDirectory(&m_window, title, startFolder);
}

bool WindowPageContext::OpenOutside(const QUrl& url)
{
    return m_shell.open(url);
}

QDateTime WindowPageContext::Now() const
{
    return QDateTime::fromSecsSinceEpoch(m_clock());
}

bool WindowPageContext::IsRunActive() const
{
    return m_runs.isRunning();
}
