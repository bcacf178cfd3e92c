#pragma once

#include <QString>

#include <functional>

class AppSettings;
class MailMessage;
class TargetImporter;

// The per-message pipeline of a run: loads the message parts, extracts the values from the message
// text document and inserts one row through the run's importer. True when the row was inserted;
// committed runs directly after the target's commit, before anything else.
bool ImportMessage(TargetImporter& importer, const MailMessage& message, const AppSettings& settings,
                   const QString& emlPath, const std::function<void()>& committed = {});
