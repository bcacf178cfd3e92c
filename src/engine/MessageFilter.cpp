/*
 * Decides, from a message's header alone, whether a connection takes the message. The constructor
 * parses the FILTER tagged text once into upper-cased SENDER, SUBJECT and IGNORE entry lists.
 * matches() then upper-cases each header text and tests the entries as substrings. fromRecords()
 * and MatchMessageFilter() build the filter from the account and connection rows and apply it in
 * one call.
 */
#include "engine/MessageFilter.h"

#include "store/CTAVROLIN_ACCOUNTS.h"
#include "store/CTAVROLIN_CONNECTS.h"
#include "store/StoredText.h"
#include "store/TaggedText.h"

// A lone "*" in SENDER or SUBJECT leaves that list empty, which accepts everything. IGNORE keeps
// its "*", so it then excludes only subjects that contain a literal star.
MessageFilter::MessageFilter(int accountMode, const QString& accountEmail, const QString& filterText)
    : m_addressRule(accountMode == 1),
      m_accountEmail(accountEmail.toUpper()),
      m_senders(splitEntries(XmlGetElement(filterText, QStringLiteral("SENDER")), true)),
      m_subjects(splitEntries(XmlGetElement(filterText, QStringLiteral("SUBJECT")), true)),
      m_ignores(splitEntries(XmlGetElement(filterText, QStringLiteral("IGNORE")), false))
{
}

QStringList MessageFilter::splitEntries(const QString& list, bool dropStar)
{
    QStringList entries;
    for (const QString& part : list.split(QLatin1Char(';'))) {
        const QString entry = part.trimmed();
        // Example with dropStar: " a; *;;b " gives {"A", "B"}.
        if (entry.isEmpty() || (dropStar && entry == QLatin1String("*")))
            continue;
        entries.append(entry.toUpper());
    }
    return entries;
}

bool MessageFilter::containsAny(const QString& upperText, const QStringList& upperEntries)
{
    for (const QString& entry : upperEntries) {
        if (upperText.contains(entry))
            return true;
    }
    return false;
}

bool MessageFilter::matches(const QString& from, const QString& subject, const QString& to) const
{
    // An empty address is contained in every text.
    if (m_addressRule && !m_accountEmail.isEmpty() && !to.toUpper().contains(m_accountEmail))
        return false;

    const QString upperSubject = subject.toUpper();
    // An empty list accepts any text. Otherwise one entry must be a substring: entry "SHOP"
    // accepts From "Shop News <n@x>".
    const bool senderAccepted = m_senders.isEmpty() || containsAny(from.toUpper(), m_senders);
    const bool subjectAccepted = m_subjects.isEmpty() || containsAny(upperSubject, m_subjects);
    // IGNORE looks at the subject only, and it overrides both accepting lists.
    const bool ignored = containsAny(upperSubject, m_ignores);
    return senderAccepted && subjectAccepted && !ignored;
}

MessageFilter MessageFilter::fromRecords(const CTAVROLIN_ACCOUNTS& account, const CTAVROLIN_CONNECTS& connection)
{
    return MessageFilter(account.m_MODE, account.m_EMAIL, LoadTextFromBinary(connection.m_FILTER));
}

bool MatchMessageFilter(const CTAVROLIN_ACCOUNTS& account, const CTAVROLIN_CONNECTS& connection,
                        const QString& from, const QString& subject, const QString& to)
{
    return MessageFilter::fromRecords(account, connection).matches(from, subject, to);
}
