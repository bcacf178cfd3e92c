#pragma once

#include <QString>

class AppSettings;
class MailMessage;
class TargetImporter;

// The per-message pipeline of a run: loads the message parts, extracts the values from the message
// text document and inserts one row through the run's importer. True when the row was inserted; it is
// held until the importer commits its rows.
bool ImportMessage(TargetImporter& importer, const MailMessage& message, const AppSettings& settings,
                   const QString& emlPath);
