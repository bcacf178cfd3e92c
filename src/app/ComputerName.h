#pragma once

#include <QString>

// The host name, trimmed and upper-cased; names the per-computer log and message folders.
QString GetComputerNameString();
