#pragma once

#include "mail/MailMessage.h"

#include <vector>

// An ordered set of messages, as a batch of headers comes back from a mailbox. Indexes are 0-based.
class MessageBundle
{
public:
    void append(MailMessage message);
    int messageCount() const;

    // Precondition: 0 <= i < messageCount().
    const MailMessage& at(int i) const;
    // Null when i is out of range.
    MailMessage* mutableAt(int i);
    const MailMessage* find(int i) const;

    // Newest first by message date; messages without a date go last; equal dates keep their order.
    void sortByDateNewestFirst();

private:
    std::vector<MailMessage> m_messages;
};
