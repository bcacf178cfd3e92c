#pragma once

#include "pages/PageContext.h"

#include <functional>

class CTavrolinDlg;
class DesktopShell;
class RunControl;

// The page commands' context in the main window: its pages and timer dialog, message boxes and folder
// choosers owned by it, the desktop shell, its clock and its run control.
class WindowPageContext final : public PageContext
{
public:
    using Clock = std::function<qint64()>;  // seconds since the epoch

    WindowPageContext(CTavrolinDlg& window, RunControl& runs, DesktopShell& shell, Clock clock);

    void ShowSettingsPage() override;
    void OpenTimerDialog() override;
    void ShowMessage(const QString& text, const QString& caption, MessageIcon icon) override;
    QString BrowseForFolder(const QString& title, const QString& startFolder) override;
    bool OpenOutside(const QUrl& url) override;
    QDateTime Now() const override;
    bool IsRunActive() const override;

private:
    CTavrolinDlg& m_window;
    RunControl& m_runs;
    DesktopShell& m_shell;
    Clock m_clock;
};
