/*
 * Finds the incoming mail server of an address and checks addresses before detection. DetectServer
 * first scans the fixed provider table against the lower-cased address. Without a match, it takes
 * the domain from ProbeDomain and the candidate names from ProbeHostNames, then asks hostExists
 * about each name in turn. It stops at the first name that exists or once stop is raised. Where a
 * name stands in the probe list decides its protocol and port.
 */
#include "ui/ServerDetection.h"

#include "base/StopFlag.h"
#include "store/ConfigSchema.h"

#include <algorithm>
#include <iterator>

namespace {

struct ProviderRow
{
    const char* pattern;  // "@" and a domain, matched as a part of the lower-cased address
    const char* server;
    ServerType type;
    int port;
    bool final;  // a match ends the detection
};

// Later rows refine earlier ones ("@yahoo." then "@yahoo.co.jp"); the last match wins.
constexpr ProviderRow kProviders[] = {
    {"@gmail.com", "imap.gmail.com", ServerType::ImapSsl, 993, true},
    {"@outlook.", "outlook.office365.com", ServerType::ImapSsl, 993, false},
    {"@hotmail.", "outlook.office365.com", ServerType::ImapSsl, 993, false},
    {"@live.", "outlook.office365.com", ServerType::ImapSsl, 993, false},
    {"@yahoo.", "imap.mail.yahoo.com", ServerType::ImapSsl, 993, false},
    {"@yahoo.co.jp", "imap.mail.yahoo.co.jp", ServerType::ImapSsl, 993, false},
    {"@icloud.com", "imap.mail.me.com", ServerType::ImapSsl, 993, false},
    {"@me.com", "imap.mail.me.com", ServerType::ImapSsl, 993, false},
    {"@aol.com", "imap.aol.com", ServerType::ImapSsl, 993, false},
    {"@gmx.", "imap.gmx.net", ServerType::ImapSsl, 993, false},
    {"@web.de", "imap.web.de", ServerType::ImapSsl, 993, false},
    {"@t-online.de", "secureimap.t-online.de", ServerType::ImapSsl, 993, false},
};

// One provider's national domain probes under its international one.
constexpr const char* kAliasFrom = "googlemail.com";
constexpr const char* kAliasTo = "gmail.com";

const char* const kImapPrefixes[] = {"secureimap.", "secure-imap.", "imap.mail.", "imap.",
                                     "imap-mail.",  "imap4.",       "incoming.",  "mail."};
const char* const kPop3Prefixes[] = {"securepop.", "secure-pop.", "pop3.", "pop."};

// True when any character is in the Unicode control category, such as a line feed or a tab.
bool hasControlCharacter(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

}  // namespace

bool IsAcceptableAddress(const QString& address)
{
    // An "@" at index 0 fails, and the "." search starts at index 1, so a "." only at the first
    // character also fails. The order of "@" and "." is not checked: "a.b@c" passes.
    return address.indexOf(QLatin1Char('@')) >= 1 && address.indexOf(QLatin1Char('.'), 1) >= 1
           && address.size() <= kMaxTextColumnLength && !hasControlCharacter(address)
           && !IsReservedRowName(address);
}

QString ProbeDomain(const QString& address)
{
    const QString lower = address.toLower();
    const qsizetype at = lower.indexOf(QLatin1Char('@'));
    // The first "@" is used, and at least two characters must follow it: "a@b" gives empty, "a@bc"
    // gives "bc".
    if (at < 0 || lower.size() - at - 1 < 2)
        return {};
    const QString domain = lower.mid(at + 1);
    return domain == QLatin1String(kAliasFrom) ? QString::fromLatin1(kAliasTo) : domain;
}

QStringList ProbeHostNames(const QString& domain)
{
    QStringList names;
    // For "example.org" the list starts with "secureimap.example.org" and ends with
    // "pop.example.org", twelve names in all.
    for (const char* prefix : kImapPrefixes)
        names << QLatin1String(prefix) + domain;
    for (const char* prefix : kPop3Prefixes)
        names << QLatin1String(prefix) + domain;
    return names;
}

NewAccount DetectServer(const QString& address, const HostExistsCheck& hostExists, const StopFlag& stop)
{
    NewAccount found;
    found.address = address;
    const QString lower = address.toLower();
    bool matched = false;
    for (const ProviderRow& row : kProviders) {
        if (!lower.contains(QLatin1String(row.pattern)))
            continue;
        found.server = QString::fromLatin1(row.server);
        found.serverType = row.type;
        found.port = row.port;
        matched = true;
        if (row.final)
            break;
    }
    // A table match returns without calling hostExists at all.
    if (matched)
        return found;
    const QString domain = ProbeDomain(address);
    // Without a usable domain, the address comes back with the result's default server fields.
    if (domain.isEmpty())
        return found;
    const QStringList names = ProbeHostNames(domain);
    // Names before this index come from the IMAP prefixes: with 8 of them, index 7 gives IMAP on
    // 993 and index 8 gives POP3 on 995.
    const int imapNames = int(std::size(kImapPrefixes));
    // stop is checked before each probe and is also passed into hostExists.
    for (int i = 0; i < names.size() && !stop.requested(); ++i) {
        if (!hostExists(names[i], stop))
            continue;
        found.server = names[i];
        found.serverType = i < imapNames ? ServerType::ImapSsl : ServerType::Pop3Ssl;
        found.port = i < imapNames ? 993 : 995;
        break;
    }
    return found;
}
