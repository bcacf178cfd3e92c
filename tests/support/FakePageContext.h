#pragma once

#include "base/StopFlag.h"
#include "engine/EngineOptions.h"
#include "pages/PageContext.h"

#include <QList>
#include <QStringList>

#include <functional>

// The window as the page commands see it, without a display: records what they ask of it and answers
// from its fields. Shared by every test that runs page commands.
class FakePageContext final : public PageContext
{
public:
    QList<PageRef> pages;      // every page shown, in order
    QStringList messages;      // "text|caption"
    QList<MessageIcon> messageIcons;  // the icon of each message
    QStringList questions;     // "text|caption"
    QList<QUrl> opened;
    QStringList revealed;
    int timerDialogs = 0;
    int folderChoices = 0;
    QList<int> runRequests;
    QStringList balloons;      // "title|text"
    QStringList targetSteps;   // the step of every target work, which runs at once with the window's options
    bool cancelTargetWork = false;  // the user cancels each target work: its stop flag is up, its status lost

    bool answer = true;
    std::function<QString()> chooseFolder = [] { return QString(); };
    std::optional<NewAccount> detected;  // what the detection dialog ends with; empty: cancelled
    std::function<std::optional<AccountSettings>(const AccountSettings&)> editAccount =
        [](const AccountSettings&) { return std::nullopt; };
    QString exportFile;
    QString importFile;
    std::function<void(int)> onRunRequest = [](int) {};
    std::function<bool()> runActive = [] { return false; };
    QDateTime now = QDateTime(QDate(2024, 5, 1), QTime(10, 0));
    int currentConnection = -1;
    MessageLogFilter logFilter = MessageLogFilter::day(QDate(2024, 5, 1));

    void ShowPage(const PageRef& page) override
    {
        pages << page;
        currentConnection = page.connectionId;
    }
    int CurrentConnection() const override { return currentConnection; }
    MessageLogFilter LogFilter() const override { return logFilter; }
    void SetLogFilter(const MessageLogFilter& filter) override { logFilter = filter; }
    void OpenTimerDialog() override { ++timerDialogs; }
    std::optional<NewAccount> DetectIncomingMailServer() override { return detected; }
    std::optional<AccountSettings> EditAccount(const AccountSettings& account) override
    {
        return editAccount(account);
    }
    std::optional<Status> RunTargetWork(const QString& step, const TargetWork& work) override
    {
        targetSteps << step;
        StopFlag stop;
        if (cancelTargetWork)
            stop.request();
        const Status status = work(WindowTargetOptions(), stop);
        return cancelTargetWork ? std::nullopt : std::optional(status);
    }
    void ShowMessage(const QString& text, const QString& caption, MessageIcon icon) override
    {
        messages << text + "|" + caption;
        messageIcons << icon;
    }
    bool Ask(const QString& text, const QString& caption, MessageIcon) override
    {
        questions << text + "|" + caption;
        return answer;
    }
    QString BrowseForFolder(const QString&, const QString&) override
    {
        ++folderChoices;
        return chooseFolder();
    }
    QString ChooseExportFile(const QString&, const QString&) override { return exportFile; }
    QString ChooseImportFile(const QString&) override { return importFile; }
    bool OpenOutside(const QUrl& url) override
    {
        opened << url;
        return true;
    }
    bool RevealFile(const QString& path) override
    {
        revealed << path;
        return true;
    }
    QDateTime Now() const override { return now; }
    bool IsRunActive() const override { return runActive(); }
    void RequestRun(int connectionId) override
    {
        runRequests << connectionId;
        onRunRequest(connectionId);
    }
    void ShowTrayNotification(const QString& text, const QString& title) override { balloons << title + "|" + text; }

    // The connection dialogs: what the user confirms (none: Cancel), saved once through the caller's
    // function; a failed save counts as cancelled after its failure was shown. "kind|value" each.
    QStringList connectionDialogs;
    std::function<std::optional<QString>(NameDialog, const QString&)> connectionName =
        [](NameDialog, const QString&) { return std::nullopt; };
    std::function<std::optional<QString>(const QString&)> imapSource = [](const QString&) { return std::nullopt; };
    std::function<std::optional<OldMessageSetting>(const OldMessageSetting&)> oldMessages =
        [](const OldMessageSetting&) { return std::nullopt; };
    std::function<bool(int)> connectionAccount = [](int) { return false; };

    bool EditConnectionName(NameDialog dialog, const QString& name, const TextSave& save) override
    {
        connectionDialogs << QStringLiteral("name|") + name;
        return savedOnce(connectionName(dialog, name), save);
    }
    bool EditConnectionImapSource(const QString& folder, const TextSave& save) override
    {
        connectionDialogs << QStringLiteral("imapsource|") + folder;
        return savedOnce(imapSource(folder), save);
    }
    bool EditConnectionOldMessages(const OldMessageSetting& setting, const OldMessageSave& save) override
    {
        connectionDialogs << QStringLiteral("oldmessages|%1 %2").arg(setting.mode).arg(setting.folder);
        return savedOnce(oldMessages(setting), save);
    }
    bool EditConnectionAccount(int connectionId) override
    {
        connectionDialogs << QStringLiteral("account|%1").arg(connectionId);
        return connectionAccount(connectionId);
    }

    // Target dialogs: what they end with, and the inputs they were opened with.
    std::optional<QString> chosenTarget;
    std::optional<TableChoice> chosenTable;
    bool excelHintDontShowAgain = false;
    QStringList targetDialogs;  // the string each target dialog opened with
    QStringList tableDialogs;   // "string|table|stored fields"
    QList<ExcelHintForm> excelHints;
    std::optional<QString> ChooseTarget(const QString& connectString) override
    {
        targetDialogs << connectString;
        return chosenTarget;
    }
    std::optional<TableChoice> ChooseTable(const QString& connectString, const QString& table,
                                           const QString& storedFields) override
    {
        tableDialogs << connectString + "|" + table + "|" + storedFields;
        return chosenTable;
    }
    bool ShowExcelHint(ExcelHintForm form) override
    {
        excelHints << form;
        return excelHintDontShowAgain;
    }

    // The field editor: the inputs it opened on; fieldEditorOk runs on the input (true: saved).
    QList<FieldEditorInput> fieldEditors;
    std::function<bool(const FieldEditorInput&)> fieldEditorOk = [](const FieldEditorInput&) { return false; };
    bool OpenFieldEditor(const FieldEditorInput& input) override
    {
        fieldEditors << input;
        return fieldEditorOk(input);
    }

    // How many times that page was shown.
    int shown(const PageRef& page) const { return int(pages.count(page)); }

    // The message log's dialogs: how often the filter dialog opened, and every reset dialog's preset.
    int filterDialogs = 0;
    QList<MessageLogFilter> resetDialogs;
    bool dialogAccepted = true;
    bool OpenLogFilterDialog() override
    {
        ++filterDialogs;
        return dialogAccepted;
    }
    bool OpenLogResetDialog(const MessageLogFilter& preset) override
    {
        resetDialogs << preset;
        return dialogAccepted;
    }

private:
    template <typename T, typename Save>
    bool savedOnce(const std::optional<T>& confirmed, const Save& save)
    {
        return confirmed && Succeeded(save(*confirmed));
    }
};
