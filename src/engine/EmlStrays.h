#pragma once

#include <QString>

// Removes the temporary files (".eml-XXXXXX") that runs killed while they wrote a copy left in this
// computer's folder of copies not yet named (EmlArchive::partialFolder), whatever their age; never a
// finished copy, and no other folder is read, so the cost does not grow with the archive. Called under the
// data-folder lock, when no other run writes. Gives the number removed.
int RemoveStrayEmlTempFiles(const QString& emlRoot, const QString& computerName);
