#pragma once

#include "app/FontChoice.h"

#include <optional>

class AppSettings;

// The start-up load: settings file, folders, language file, cipher key piece and configuration database.
// A fatal failure gives the exit code with which the process must end; its message has been shown.
std::optional<int> LoadSettings(AppSettings& settings, const std::optional<ScreenFonts>& screen = std::nullopt);

// Only what a line of the activity log needs: the data folder of the settings file and the log folder in
// it. For a start that does no work and says so in the log.
void LoadLogFolder(AppSettings& settings);
