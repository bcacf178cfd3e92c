#pragma once

#include "base/MessageBox.h"
#include "store/AccountRecords.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <optional>

// What the page commands need of the window around them. The window gives the real one; tests give
// their own, so that the commands run without a display.
class PageContext
{
public:
    virtual ~PageContext() = default;

    // Pages.
    virtual void ShowSettingsPage() = 0;
    virtual void ShowAccountsPage() = 0;
    virtual void ShowConnectionsPage() = 0;
    // The connection editor of that connection, which makes it the current one.
    virtual void ShowConnectionPage(int connectionId) = 0;
    // Dialogs: the timer set-up, which rebuilds the page shown itself.
    virtual void OpenTimerDialog() = 0;
    // The server detection of a new account; empty when cancelled.
    virtual std::optional<NewAccount> DetectIncomingMailServer() = 0;
    // The account dialog on the values given; true (and the values changed) after OK.
    virtual bool EditAccount(AccountSettings& account) = 0;
    // A message box owned by the window.
    virtual void ShowMessage(const QString& text, const QString& caption, MessageIcon icon) = 0;
    // A Yes/No box owned by the window (question or warning icon); true for Yes.
    virtual bool Ask(const QString& text, const QString& caption, MessageIcon icon) = 0;
    // A folder chooser starting at the folder given; empty when the user cancels.
    virtual QString BrowseForFolder(const QString& title, const QString& startFolder) = 0;
    // File choosers of export files (suggested name given) and of the file to import; empty when cancelled.
    virtual QString ChooseExportFile(const QString& title, const QString& suggestedName) = 0;
    virtual QString ChooseImportFile(const QString& title) = 0;
    // The desktop's programs: files, folders and http, https and mailto addresses.
    virtual bool OpenOutside(const QUrl& url) = 0;
    // The local time now.
    virtual QDateTime Now() const = 0;
    // Runs: whether one is active, a start (-1: all enabled connections) and the tray's balloon.
    virtual bool IsRunActive() const = 0;
    virtual void RequestRun(int connectionId) = 0;
    virtual void ShowTrayNotification(const QString& text, const QString& title) = 0;
};
