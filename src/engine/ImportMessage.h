#pragma once

#include "base/Result.h"
#include "engine/RecordInserter.h"

#include <QString>

class AppSettings;
class MailMessage;
class TargetImporter;

// The per-message pipeline of a run: loads the message parts, extracts the values from the message
// text document and makes its row, the run's importer opened and prepared first. A failure's text is
// the line to log, empty when the extraction logged it.
Result<RowParameters> ImportMessage(TargetImporter& importer, const MailMessage& message, const AppSettings& settings,
                                    const QString& emlPath);
