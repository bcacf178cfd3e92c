#pragma once

#include <QString>

// Where the program keeps things on Linux. Every folder path ends with '/'.
namespace AppPaths {

QString configHome();          // $XDG_CONFIG_HOME or ~/.config
QString dataHome();            // $XDG_DATA_HOME or ~/.local/share
QString runtimeDir();          // $XDG_RUNTIME_DIR, /run/user/<uid>, /tmp/tavrolin-<uid> when private,
                               // or <settings>/run/
QString settingsFolder();      // <config>/Dravik/Tavrolin/
QString defaultDataFolder();   // <data>/Dravik Tavrolin/
QString resourceFolder();      // $TAVROLIN_RES_DIR, <exe dir>/res, or <prefix>/share/tavrolin/res
QString withSeparator(const QString& folder);

// A real folder (not a link) owned by this user that nobody else can reach.
bool isPrivateFolder(const QString& folder);

// Creates a folder level by level; new levels are private to the user. False when it does not exist after.
bool makeFolder(const QString& folder);

}  // namespace AppPaths
