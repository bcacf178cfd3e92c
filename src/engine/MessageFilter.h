#pragma once

#include <QString>
#include <QStringList>

class CTAVROLIN_ACCOUNTS;
class CTAVROLIN_CONNECTS;

// Whether a connection takes a message, decided from its header alone: the account's address rule
// (MODE 1 = only messages whose first To recipient contains the account's address) and the connection's
// SENDER, SUBJECT and IGNORE lists (FILTER). Parsed once per connection run, then asked per message.
class MessageFilter
{
public:
    // Takes every message.
    MessageFilter() = default;
    // accountMode and accountEmail: MODE and EMAIL of the account; filterText: the tagged text of FILTER.
    MessageFilter(int accountMode, const QString& accountEmail, const QString& filterText);

    // From the account row and the stored FILTER bytes of the connection row.
    static MessageFilter fromRecords(const CTAVROLIN_ACCOUNTS& account, const CTAVROLIN_CONNECTS& connection);

    // from: the From text (display name and address); subject: the decoded subject; to: the first To
    // recipient. True when the message is taken.
    bool matches(const QString& from, const QString& subject, const QString& to) const;

    // The entries of one list: split at ";", each trimmed, empty ones dropped, and "*" dropped when it
    // stands for "no restriction". Upper-cased for the comparison.
    static QStringList splitEntries(const QString& list, bool dropStar);

    const QStringList& senders() const { return m_senders; }
    const QStringList& subjects() const { return m_subjects; }
    const QStringList& ignores() const { return m_ignores; }

private:
    static bool containsAny(const QString& upperText, const QStringList& upperEntries);

    bool m_addressRule = false;
    QString m_accountEmail;  // upper-cased
    QStringList m_senders;
    QStringList m_subjects;
    QStringList m_ignores;
};

// The filter of one account and connection applied to one message header.
bool MatchMessageFilter(const CTAVROLIN_ACCOUNTS& account, const CTAVROLIN_CONNECTS& connection,
                        const QString& from, const QString& subject, const QString& to);
