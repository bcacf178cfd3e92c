#pragma once

#include "base/Result.h"

#include <QString>
#include <QStringList>

#include <optional>

// The start at log-on: an XDG autostart entry that starts the program with "/auto".

// <config>/autostart/dravik-tavrolin.desktop
QString AutostartEntryPath();

// The desktop entry that starts this program file with "/auto".
QByteArray AutostartEntryText(const QString& program);

// On: writes the entry for the program file (default: the running one) in one step, replacing any
// entry of an older copy. Off: removes it; a missing entry is no error.
Status SetAutostart(bool on, const QString& program = QString());

// True when the entry exists, can be read and is neither hidden ("Hidden=true") nor turned off
// ("X-GNOME-Autostart-enabled=false"); its Exec is not compared with this program.
bool IsAutostartSet();

// The program and arguments of the entry's Exec line; none when there is no readable entry or no
// valid Exec line.
std::optional<QStringList> AutostartCommand();
