#pragma once

#include <QString>

// Reduce a mail session's last-error text to a short explanation for the log and message boxes: a failure
// of the connection (host not found, nothing listening, time-out, closed, any other socket error) or of
// the TLS handshake (no TLS on the port, an untrusted certificate, another host name) in the words of the
// language texts with the library's English text after them, "Authentication failed.", or the server's
// reply line.
QString SimplifyPop3Error(const QString& errorText);
QString SimplifyImapError(const QString& errorText);
