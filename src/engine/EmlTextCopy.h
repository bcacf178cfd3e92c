#pragma once

#include "base/Result.h"

#include <QString>

// The source of an .eml copy as a text file beside it ("<copy>.txt"), for the desktop's text viewer. An
// existing text file is kept as it is, never written over; one that is no plain file (a link, a folder)
// is refused. Neither file may be the data folder's configuration database, which is never opened.
// Gives the text file's path.
Result<QString> CopyEmlAsText(const QString& dataFolder, const QString& emlPath);
