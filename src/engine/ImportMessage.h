#pragma once

#include <QString>

class AppSettings;
class CTAVROLIN_CONNECTS;
class MailMessage;

// The per-message pipeline of a run: builds the connection's field map, loads the message parts,
// extracts the values from the message text document and inserts one row into the target table.
// True when the row was inserted.
bool ImportMessage(const CTAVROLIN_CONNECTS& connection, const MailMessage& message, const AppSettings& settings,
                   const QString& emlPath);
