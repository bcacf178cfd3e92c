#pragma once

#include "base/MessageBox.h"
#include "base/Result.h"
#include "engine/TargetSettings.h"
#include "pages/ExcelHint.h"
#include "pages/FieldEditorLaunch.h"
#include "pages/MessageLogFilter.h"
#include "pages/PageRef.h"
#include "pages/TableChoice.h"
#include "store/AccountRecords.h"
#include "store/OldMessageRule.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class AppSettings;

// What the page commands need of the window around them. The window gives the real one; tests give
// their own, so that the commands run without a display.
class PageContext
{
public:
    virtual ~PageContext() = default;

    // Shows the page, built afresh; the editor's page makes its connection the current one, every
    // other page ends that.
    virtual void ShowPage(const PageRef& page) = 0;

    // Page state the window keeps: the connection whose editor is shown (-1: none) and the message
    // log's filter.
    virtual int CurrentConnection() const = 0;
    virtual MessageLogFilter LogFilter() const = 0;
    virtual void SetLogFilter(const MessageLogFilter& filter) = 0;

    // Dialogs, values in and values out; empty when cancelled. The timer set-up is the timer button's
    // and rebuilds the page shown itself.
    virtual void OpenTimerDialog() = 0;
    virtual std::optional<NewAccount> DetectIncomingMailServer() = 0;
    virtual std::optional<AccountSettings> EditAccount(const AccountSettings& account) = 0;
    // Work on a target, off the GUI thread within the window's deadline while the window stays responsive;
    // the work's status, none when the user cancelled.
    virtual std::optional<Status> RunTargetWork(const QString& step, const TargetWork& work) = 0;
    // A message box owned by the window.
    virtual void ShowMessage(const QString& text, const QString& caption, MessageIcon icon) = 0;
    // A Yes/No box owned by the window (question or warning icon); true for Yes.
    virtual bool Ask(const QString& text, const QString& caption, MessageIcon icon) = 0;
    // A folder chooser starting at the folder given; empty when the user cancels.
    virtual QString BrowseForFolder(const QString& title, const QString& startFolder) = 0;
    // File choosers of export files (suggested name given) and of the file to import; empty when cancelled.
    virtual QString ChooseExportFile(const QString& title, const QString& suggestedName) = 0;
    virtual QString ChooseImportFile(const QString& title) = 0;

    // The desktop's programs: files, folders and http, https and mailto addresses; a file shown in its
    // folder.
    virtual bool OpenOutside(const QUrl& url) = 0;
    virtual bool RevealFile(const QString& path) = 0;
    // A file goes to the desktop only when it is a plain file itself: its viewer would wait on a FIFO as we
    // would. Anything else gets one line in the settings' log (text 1332) and false.
    bool OpenPlainFile(AppSettings& settings, const QString& path);
    // The local time now.
    virtual QDateTime Now() const = 0;
    // Runs: whether one is active, a start (-1: all enabled connections) and the tray's balloon.
    virtual bool IsRunActive() const = 0;
    virtual void RequestRun(int connectionId) = 0;
    virtual void ShowTrayNotification(const QString& text, const QString& title) = 0;

    // True for a success; a failure's text goes to a warning box, so no failed write passes unseen.
    bool Succeeded(const Status& status);

    // The connection dialogs: each saves through the function given on OK and stays open, the failure
    // shown, while that fails; true once saved, false when cancelled. The account dialog saves the
    // connection's account and filter itself.
    enum class NameDialog { Create, Rename };
    using TextSave = std::function<Status(const QString&)>;
    using OldMessageSave = std::function<Status(const OldMessageSetting&)>;
    virtual bool EditConnectionName(NameDialog dialog, const QString& name, const TextSave& save) = 0;
    virtual bool EditConnectionImapSource(const QString& folder, const TextSave& save) = 0;
    virtual bool EditConnectionOldMessages(const OldMessageSetting& setting, const OldMessageSave& save) = 0;
    virtual bool EditConnectionAccount(int connectionId) = 0;

    // The message log's dialogs, true after OK: the filter (changed on OK) and the reset of the preset's period.
    virtual bool OpenLogFilterDialog() = 0;
    virtual bool OpenLogResetDialog(const MessageLogFilter& preset) = 0;

    // Target dialogs, values in and out (none when cancelled); the hint is true for "do not show again".
    virtual std::optional<QString> ChooseTarget(const QString& connectString) = 0;
    virtual std::optional<TableChoice> ChooseTable(const QString& connectString, const QString& table,
                                                   const QString& storedFields) = 0;
    virtual bool ShowExcelHint(ExcelHintForm form) = 0;

    // The field editor: OK saves map and sample (FieldEditorModel::save) and the editor stays open, the
    // failure shown, while that fails; true once saved.
    virtual bool OpenFieldEditor(const FieldEditorInput& input) = 0;
};
