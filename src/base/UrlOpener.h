#pragma once

#include <QString>

// Opens a web address outside the program (the browser). Only http and https addresses are passed on;
// anything else is refused. Without an opener (command-line mode, or before a window exists) nothing
// is opened. The window installs its opener.
bool OpenUrlOutside(const QString& address);

using UrlOpener = void (*)(const QString& address);
void setUrlOpener(UrlOpener opener);

// True for an absolute http or https address with a host.
bool IsWebAddress(const QString& address);
