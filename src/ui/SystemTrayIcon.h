/*
 * Declares the desktop implementation of the tray interface. It owns the Qt tray icon, its menu,
 * the main and busy icons, and two timers: one drives the animation and one watches for the
 * notification area.
 */
#pragma once

#include "ui/TrayIcon.h"

#include <QIcon>
#include <QList>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

// The tray icon on the desktop's notification area.
class SystemTrayIcon final : public TrayIcon
{
    Q_OBJECT

public:
    explicit SystemTrayIcon(QObject* parent = nullptr);

    bool isAvailable() const override;
    void WatchForArea() override;
    void CreateTrayIcon(const QString& tip, bool german) override;
    void SetTrayTip(const QString& tip) override;
    void StartTrayAnimation(int periodMs) override;
    void StopTrayAnimation() override;
    void ShowTrayBalloon(const QString& text, const QString& title, int timeoutMs) override;
    void DeleteTrayIcon() override;

private:
    void buildMenu(bool german);
    void showNextFrame();

    QSystemTrayIcon m_icon;
    QMenu m_menu;
    QIcon m_mainIcon;
    QList<QIcon> m_frames;
    QTimer m_animation;
    QTimer m_areaWatch;
    // Index of the next busy frame to show.
    int m_frame = 0;
};
