#pragma once

#include "base/Result.h"

#include <QByteArray>
#include <QString>

// Mailbox names on the wire: IMAP's modified UTF-7 (printable ASCII as itself, "&" as "&-", everything
// else as UTF-16 in modified base64 between "&" and "-").
class Utf7MailboxName
{
public:
    static QByteArray encode(const QString& name);
    static Result<QString> decode(const QByteArray& wire);
};
