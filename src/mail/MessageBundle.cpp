/*
 * Keeps messages in a vector in the order they were appended, and the index accessors read it
 * directly. Sorting reorders the vector in place, so an index taken before sortByDateNewestFirst
 * names a different message afterwards.
 */
#include "mail/MessageBundle.h"

#include <algorithm>

void MessageBundle::append(MailMessage message)
{
    m_messages.push_back(std::move(message));
}

int MessageBundle::messageCount() const
{
    return static_cast<int>(m_messages.size());
}

const MailMessage& MessageBundle::at(int i) const
{
    // std::vector::at throws std::out_of_range on a bad index, whereas mutableAt and find return
    // null.
    return m_messages.at(static_cast<size_t>(i));
}

MailMessage* MessageBundle::mutableAt(int i)
{
    if (i < 0 || i >= messageCount())
        return nullptr;
    return &m_messages[static_cast<size_t>(i)];
}

const MailMessage* MessageBundle::find(int i) const
{
    if (i < 0 || i >= messageCount())
        return nullptr;
    return &m_messages[static_cast<size_t>(i)];
}

void MessageBundle::sortByDateNewestFirst()
{
    std::stable_sort(m_messages.begin(), m_messages.end(), [](const MailMessage& a, const MailMessage& b) {
        // A dated message sorts before an undated one. Two undated messages compare equal, so
        // stable_sort keeps their relative order.
        if (a.hasDate() != b.hasDate())
            return a.hasDate();
        return a.hasDate() && a.dateUtc() > b.dateUtc();
    });
}
