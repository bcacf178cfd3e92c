#pragma once

#include "base/Result.h"
#include "base/UniqueFd.h"

#include <QString>

// Whether OpenRegularFile opens the file a link at path leads to or refuses the link.
enum class FinalLink { Refused, Followed };

// Opens a plain file for reading without ever waiting on it: the open does not block (a FIFO in the file's
// place would wait for a writer), does not make a terminal the process's own, does not follow a link
// unless asked to, and what is no plain file (a FIFO, socket, device or folder) is refused before anything
// reads it.
Result<UniqueFd> OpenRegularFile(const QString& path, FinalLink link = FinalLink::Refused);

// Whether the path names a plain file itself, not a link or anything else: what may be handed to the
// desktop to open.
bool IsRegularFile(const QString& path);
