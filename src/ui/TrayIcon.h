#pragma once

#include <QObject>
#include <QString>

// The notification-area icon as the main window uses it. The window talks to this interface so that
// tests can stand in for the desktop's tray.
class TrayIcon : public QObject
{
    Q_OBJECT

public:
    enum class Command { Synchronize, Show, Hide, Exit };

    using QObject::QObject;

    // A command's menu caption, which the window's buttons for the same command share.
    static QString commandText(Command command, bool german);

    // Whether the desktop has a notification area at all.
    virtual bool isAvailable() const = 0;
    // Watches for a notification area that comes later (a panel that starts after the program at log-in)
    // and emits areaAppeared once when it is there.
    virtual void WatchForArea() = 0;

    // Shows the icon with its tip and its menu (German captions with german).
    virtual void CreateTrayIcon(const QString& tip, bool german) = 0;
    virtual void SetTrayTip(const QString& tip) = 0;
    // Cycles through the busy frames, one per period, until stopped.
    virtual void StartTrayAnimation(int periodMs) = 0;
    virtual void StopTrayAnimation() = 0;
    virtual void ShowTrayBalloon(const QString& text, const QString& title, int timeoutMs) = 0;
    virtual void DeleteTrayIcon() = 0;

signals:
    // A menu item, or Show for a double click on the icon.
    void commandChosen(TrayIcon::Command command);
    void areaAppeared();
};
