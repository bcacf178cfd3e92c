#pragma once

#include <QString>

// Where the program keeps things on Linux. Every folder path ends with '/'.
namespace AppPaths {

QString configHome();          // $XDG_CONFIG_HOME or ~/.config
QString dataHome();            // $XDG_DATA_HOME or ~/.local/share
QString runtimeDir();          // $XDG_RUNTIME_DIR or /tmp/tavrolin-<uid>, created private
QString settingsFolder();      // <config>/Dravik/Tavrolin/
QString defaultDataFolder();   // <data>/Dravik Tavrolin/
QString resourceFolder();      // $TAVROLIN_RES_DIR, <exe dir>/res, or <prefix>/share/tavrolin/res
QString withSeparator(const QString& folder);

// Creates a folder level by level; new levels are private to the user. False when it does not exist after.
bool makeFolder(const QString& folder);

}  // namespace AppPaths
