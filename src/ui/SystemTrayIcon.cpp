/*
 * Implements the tray interface on Qt's system tray icon. The constructor loads the main icon and
 * four busy frames. It also wires the area-watch timer, which polls until a notification area
 * exists, and the icon's clicks. CreateTrayIcon builds the menu, whose actions emit commandChosen.
 * The animation timer steps through the frames until StopTrayAnimation or DeleteTrayIcon stops it.
 */
#include "ui/SystemTrayIcon.h"

#include "ui/Pictures.h"

namespace {

// A panel started at log-in is there within seconds; asking is one round trip to the display.
constexpr int kAreaWatchMs = 2000;

}  // namespace

SystemTrayIcon::SystemTrayIcon(QObject* parent) : TrayIcon(parent)
{
    m_mainIcon = Pictures::icon(QStringLiteral("tray"));
    for (int i = 1; i <= 4; ++i)
        m_frames << Pictures::icon(QStringLiteral("tray-busy-%1").arg(i));
    connect(&m_animation, &QTimer::timeout, this, &SystemTrayIcon::showNextFrame);
    connect(&m_areaWatch, &QTimer::timeout, this, [this] {
        if (!isAvailable())
            return;
        // Stopped before emitting, so each WatchForArea call leads to at most one areaAppeared.
        m_areaWatch.stop();
        emit areaAppeared();
    });
    connect(&m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // A single click (Trigger) is treated the same as a double click.
        if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger)
            emit commandChosen(Command::Show);
    });
}

bool SystemTrayIcon::isAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void SystemTrayIcon::WatchForArea()
{
    // A second call while watching does not restart the two-second interval.
    if (!m_areaWatch.isActive())
        m_areaWatch.start(kAreaWatchMs);
}

void SystemTrayIcon::CreateTrayIcon(const QString& tip, bool german)
{
    buildMenu(german);
    m_icon.setIcon(m_mainIcon);
    m_icon.setToolTip(tip);
    m_icon.setContextMenu(&m_menu);
    m_icon.show();
}

void SystemTrayIcon::buildMenu(bool german)
{
    // Cleared first, so a repeated CreateTrayIcon does not add the items twice.
    m_menu.clear();
    m_menu.setTitle(QStringLiteral("Dravik Tavrolin"));
    const auto add = [this, german](Command command) {
        QAction* action = m_menu.addAction(commandText(command, german));
        connect(action, &QAction::triggered, this, [this, command] { emit commandChosen(command); });
        return action;
    };
    add(Command::Synchronize);
    m_menu.addSeparator();
    // Show is marked as the menu's default item.
    m_menu.setDefaultAction(add(Command::Show));
    add(Command::Hide);
    m_menu.addSeparator();
    add(Command::Exit);
}

void SystemTrayIcon::SetTrayTip(const QString& tip)
{
    m_icon.setToolTip(tip);
}

void SystemTrayIcon::StartTrayAnimation(int periodMs)
{
    // Starts again at the first frame and shows it at once, instead of after the first period.
    m_frame = 0;
    m_animation.start(periodMs);
    showNextFrame();
}

void SystemTrayIcon::StopTrayAnimation()
{
    m_animation.stop();
    m_icon.setIcon(m_mainIcon);
}

void SystemTrayIcon::showNextFrame()
{
    if (m_frames.isEmpty())
        return;
    m_icon.setIcon(m_frames.at(m_frame));
    // Wraps around: with four frames the index runs 0, 1, 2, 3, 0.
    m_frame = (m_frame + 1) % m_frames.size();
}

void SystemTrayIcon::ShowTrayBalloon(const QString& text, const QString& title, int timeoutMs)
{
    // A balloon is dropped while the icon is hidden, that is before CreateTrayIcon or after
    // DeleteTrayIcon.
    if (m_icon.isVisible())
        m_icon.showMessage(title, text, QSystemTrayIcon::NoIcon, timeoutMs);
}

void SystemTrayIcon::DeleteTrayIcon()
{
    m_animation.stop();
    m_icon.hide();
}
