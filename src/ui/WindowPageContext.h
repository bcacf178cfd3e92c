#pragma once

#include "pages/PageContext.h"

#include <functional>

class AppSettings;
class CTavrolinDlg;
class DesktopShell;
class RunControl;

// The page commands' context in the main window: its pages and their state, its dialogs, message boxes
// and file choosers, the desktop shell, its clock and its run control.
class WindowPageContext final : public PageContext
{
public:
    using Clock = std::function<qint64()>;  // seconds since the epoch

    WindowPageContext(CTavrolinDlg& window, AppSettings& settings, RunControl& runs, DesktopShell& shell, Clock clock);

    void ShowPage(const PageRef& page) override;
    int CurrentConnection() const override;
    MessageLogFilter LogFilter() const override;
    void SetLogFilter(const MessageLogFilter& filter) override;
    void OpenTimerDialog() override;
    std::optional<NewAccount> DetectIncomingMailServer() override;
    std::optional<AccountSettings> EditAccount(const AccountSettings& account) override;
    std::optional<Status> RunTargetWork(const QString& step, const TargetWork& work) override;
    void ShowMessage(const QString& text, const QString& caption, MessageIcon icon) override;
    bool Ask(const QString& text, const QString& caption, MessageIcon icon) override;
    QString BrowseForFolder(const QString& title, const QString& startFolder) override;
    QString ChooseExportFile(const QString& title, const QString& suggestedName) override;
    QString ChooseImportFile(const QString& title) override;
    bool OpenOutside(const QUrl& url) override;
    bool RevealFile(const QString& path) override;
    QDateTime Now() const override;
    bool IsRunActive() const override;
    void RequestRun(int connectionId) override;
    void ShowTrayNotification(const QString& text, const QString& title) override;

    // The connection dialogs.
    bool EditConnectionName(NameDialog dialog, const QString& name, const TextSave& save) override;
    bool EditConnectionImapSource(const QString& folder, const TextSave& save) override;
    bool EditConnectionOldMessages(const OldMessageSetting& setting, const OldMessageSave& save) override;
    bool EditConnectionAccount(int connectionId) override;

    // The message log's dialogs.
    bool OpenLogFilterDialog() override;
    bool OpenLogResetDialog(const MessageLogFilter& preset) override;

    // Target dialogs.
    std::optional<QString> ChooseTarget(const QString& connectString) override;
    std::optional<TableChoice> ChooseTable(const QString& connectString, const QString& table,
                                           const QString& storedFields) override;
    bool ShowExcelHint(ExcelHintForm form) override;

    // The field editor.
    bool OpenFieldEditor(const FieldEditorInput& input) override;

private:
    CTavrolinDlg& m_window;
    AppSettings& m_settings;
    RunControl& m_runs;
    DesktopShell& m_shell;
    Clock m_clock;
    QString m_importFolder;  // where the import chooser was last used, for the window's life
};
