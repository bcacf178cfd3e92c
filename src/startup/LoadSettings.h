#pragma once

#include <QString>

#include <functional>
#include <optional>

class AppSettings;

// What the window knows of the screen, for the choice of fonts; absent in command-line mode.
struct ScreenFonts
{
    int dpi = -1;
    std::function<bool(const QString& face)> fontExists;
};

// The start-up load: settings file, folders, language file, cipher key piece and configuration database.
// A fatal failure gives the exit code with which the process must end; its message has been shown.
std::optional<int> LoadSettings(AppSettings& settings, const std::optional<ScreenFonts>& screen = std::nullopt);
