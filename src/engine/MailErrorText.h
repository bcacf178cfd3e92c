#pragma once

#include <QString>

// Reduce a mail session's last-error text to a short explanation for the log and message boxes: one of
// the fixed English results (host not found, nothing listening, time-out, authentication failed), a TLS
// failure in the words of the language texts (no TLS on the port, an untrusted certificate, another host
// name) with the library's text after them, or the server's reply line.
QString SimplifyPop3Error(const QString& errorText);
QString SimplifyImapError(const QString& errorText);
