#pragma once

#include "base/MessageBox.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

// What the page commands need of the window around them. The window gives the real one; tests give
// their own, so that the commands run without a display.
class PageContext
{
public:
    virtual ~PageContext() = default;

    // Pages.
    virtual void ShowSettingsPage() = 0;
    // Dialogs: the timer set-up, which rebuilds the page shown itself.
    virtual void OpenTimerDialog() = 0;
    // A message box owned by the window.
    virtual void ShowMessage(const QString& text, const QString& caption, MessageIcon icon) = 0;
    // A folder chooser starting at the folder given; empty when the user cancels.
    virtual QString BrowseForFolder(const QString& title, const QString& startFolder) = 0;
    // The desktop's programs: files, folders and http, https and mailto addresses.
    virtual bool OpenOutside(const QUrl& url) = 0;
    // The local time now.
    virtual QDateTime Now() const = 0;
    // Whether a run is active.
    virtual bool IsRunActive() const = 0;
};
