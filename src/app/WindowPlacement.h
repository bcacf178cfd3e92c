#pragma once

class IniFile;

struct WindowRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool isMaximisedMarker() const { return left == 1 && top == 1 && right == 1 && bottom == 1; }
    bool operator==(const WindowRect&) const = default;
};

struct ScreenSize
{
    int width = 0;
    int height = 0;
    int virtualWidth = 0;   // 0 when unknown
    int virtualHeight = 0;
};

enum class WindowShow { Normal, Maximised, Minimised };

struct WindowPlacementPlan
{
    WindowRect rect;
    bool maximised = false;  // shown maximised (never in auto mode)
};

// [WINDOW] as stored, with its defaults.
WindowRect ReadWindowRect(const IniFile& ini, const ScreenSize& screen);
// Where and how the window opens from a stored rectangle.
WindowPlacementPlan PlanWindowPlacement(const WindowRect& stored, const ScreenSize& screen, int minWidth,
                                        int minHeight, bool autoMode);
// Writes [WINDOW] (TOP, BOTTOM, LEFT, RIGHT) unless the window is minimised.
void SaveWindowRect(const IniFile& ini, WindowShow show, const WindowRect& rect);
// True when no placement was ever saved: TOP missing, empty or "UNK".
bool IsFirstStart(const IniFile& ini);
