#pragma once

#include <QString>

class AppSettings;
class CTAVROLIN_CONNECTS;
class MailMessage;
class OdbcConnection;

// The per-message pipeline of a run: builds the connection's field map, loads the message parts,
// extracts the values from the message text document and inserts one row into the target table.
// True when the row was inserted.
// With target, the connection to the target database is taken from it and given back open after a
// successful INSERT, so that one mailbox run opens the target once instead of once per message; after a
// failure it comes back closed and the next message opens a new one.
bool ImportMessage(const CTAVROLIN_CONNECTS& connection, const MailMessage& message, const AppSettings& settings,
                   const QString& emlPath, OdbcConnection* target = nullptr);
