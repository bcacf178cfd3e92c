#pragma once

#include <QString>

class MailMessage;

// The header texts a mailbox run works with for one message.
struct HeaderTexts
{
    QString from;
    QString subject;
    QString to;
    QString muid;   // the server's id, reduced to id characters
    QString msgid;  // the Message-ID, reduced to id characters

    static HeaderTexts of(const MailMessage& header, const QString& serverId);
};
