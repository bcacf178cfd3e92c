#pragma once

#include <QDate>
#include <QString>

struct SettingsValues;

// The settings page: the program's version information and every setting of the window with its state
// and the button that changes it. autostartSet says whether the autostart entry exists; today gives the
// date row.
QString BuildSettingsPage(const SettingsValues& values, bool autostartSet, const QDate& today);
