/*
 * Stores the main window's rectangle in the WINDOW section of the ini file and checks a stored one
 * before it is used. A maximised window is saved as the marker 1,1,1,1. A rectangle beyond the
 * virtual screen, with a negative corner or below the minimum size falls back to a reset
 * rectangle.
 */
#include "app/WindowPlacement.h"

#include "app/IniFile.h"

namespace {

const QString kWindow = QStringLiteral("WINDOW");

WindowRect resetRect(const ScreenSize& screen)
{
    // For example, a 1920 by 1080 screen gives 100, 25, 1820, 1030.
    return {100, 25, screen.width - 100, screen.height - 50};
}

}  // namespace

WindowRect ReadWindowRect(const IniFile& ini, const ScreenSize& screen)
{
    WindowRect rect;
    rect.left = ini.readInt(kWindow, QStringLiteral("LEFT"), 50);
    rect.top = ini.readInt(kWindow, QStringLiteral("TOP"), 50);
    rect.right = ini.readInt(kWindow, QStringLiteral("RIGHT"), screen.width - 100);
    rect.bottom = ini.readInt(kWindow, QStringLiteral("BOTTOM"), screen.height - 100);
    return rect;
}

WindowPlacementPlan PlanWindowPlacement(const WindowRect& stored, const ScreenSize& screen, int minWidth,
                                        int minHeight, bool autoMode)
{
    // The marker gives the reset rectangle, with the flag set unless auto mode is on.
    if (stored.isMaximisedMarker())
        return {resetRect(screen), !autoMode};
    WindowRect rect = stored;
    const bool virtualKnown = screen.virtualWidth > 0 && screen.virtualHeight > 0;
    // This check runs only when both virtual screen sizes are above zero.
    if (virtualKnown && (rect.left > screen.virtualWidth || rect.top > screen.virtualHeight))
        rect = resetRect(screen);
    if (rect.left < 0 || rect.top < 0 || rect.width() < minWidth || rect.height() < minHeight)
        rect = resetRect(screen);
    return {rect, false};
}

void SaveWindowRect(const IniFile& ini, WindowShow show, const WindowRect& rect)
{
    // A minimised window is not saved, so the last normal rectangle stays.
    if (show == WindowShow::Minimised)
        return;
    const WindowRect value = show == WindowShow::Maximised ? WindowRect{1, 1, 1, 1} : rect;
    ini.writeInt(kWindow, QStringLiteral("TOP"), value.top);
    ini.writeInt(kWindow, QStringLiteral("BOTTOM"), value.bottom);
    ini.writeInt(kWindow, QStringLiteral("LEFT"), value.left);
    ini.writeInt(kWindow, QStringLiteral("RIGHT"), value.right);
}

bool IsFirstStart(const IniFile& ini)
{
    // A missing TOP reads as "UNK", and an empty value also counts as a first start.
    const QString top = ini.readString(kWindow, QStringLiteral("TOP"), QStringLiteral("UNK")).trimmed();
    return top.isEmpty() || top == QLatin1String("UNK");
}
