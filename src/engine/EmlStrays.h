#pragma once

#include <QDate>
#include <QString>

// Removes the temporary files (".eml-XXXXXX") that runs killed while they wrote a copy left in the day
// folders of today and yesterday of this computer, never a finished copy. Only those two folders are
// looked at, so a run never walks the whole archive. Called under the data-folder lock, when no other
// run writes. Gives the number removed.
int RemoveStrayEmlTempFiles(const QString& emlRoot, const QString& computerName, const QDate& today);
