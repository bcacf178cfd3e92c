/*
 * Builds and parses the links of the program's pages. Commands are URLs on kCommandHost whose path
 * names one entry of kCommands. parse turns a URL into a CommandLink of kind blank page, command
 * or external, and leaves the default-constructed link for anything else. A command's number, and
 * whether it takes an id, both come from its position in kCommands, which CommandNames mirrors.
 */
#include "pages/CommandLink.h"

#include <QStringList>

#include <array>
#include <limits>

namespace {

// Only for commands with takesId does parse read the query as an id.
struct CommandSpec
{
    const char* name;
    bool takesId;
};

// The fixed order of the commands: settings (1-14), accounts (15-17), connections (18-31), connection
// editor (32-50), message log (51-62).
constexpr std::array<CommandSpec, 62> kCommands = {{
    {"checkupdate", false},      {"autoupdate", false},        {"datafolder", false},
    {"language", false},         {"dateformat", false},        {"enableautostart", false},
    {"disableautostart", false}, {"traynotify", false},        {"settimer", false},
    {"anonymizeemail", false},   {"anonymizesubject", false},  {"openlog", false},
    {"browselog", false},        {"browsemessagefolder", false},
    {"addaccount", false},       {"editaccount", true},        {"deleteaccount", true},
    {"addconnect", false},       {"importconnect", false},     {"editconnect", true},
    {"copyconnect", true},       {"exportconnect", true},      {"deleteconnect", true},
    {"enableconnect", true},     {"disableconnect", true},     {"runconnect", true},
    {"reportconnect", true},     {"runallconnect", false},     {"timerconnect", false},
    {"hideconhelp", false},      {"coninfoopenmanual", false},
    {"closeeditcon", false},     {"copyeditcon", false},       {"deleteeditcon", false},
    {"exporteditcon", false},    {"reporteditcon", false},     {"enableeditcon", false},
    {"disableeditcon", false},   {"editconname", false},       {"editconsilent", false},
    {"editconaccount", false},   {"editconimapsource", false}, {"editconoldmsg", false},
    {"editconsaveeml", false},   {"editconresetmsg", false},   {"editconodbc", false},
    {"editconresettable", false}, {"editcontable", false},     {"editconfield", true},
    {"editconrunwiz", false},
    {"emlreload", false},        {"emlresetmsg", false},       {"emlfilter", false},
    {"emlreset", false},         {"emllasthour", false},       {"emltoday", false},
    {"emllast7", false},         {"emlthismonth", false},      {"emllast31", false},
    {"emlopen", true},           {"emlsource", true},          {"emllocate", true},
}};

// Digits only, no sign or blanks, and within int: a link's id is never guessed at.
std::optional<int> parseId(const QString& text)
{
    // More than ten characters cannot fit in int, but ten digits still can exceed it, so the value
    // is built in qint64 and then checked. "2147483648" is refused, while "007" gives 7.
    if (text.isEmpty() || text.size() > 10)
        return std::nullopt;
    qint64 value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
    }
    if (value > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(value);
}

bool isOwnPage(const QUrl& url)
{
    return url.scheme() == kPageScheme && url.host() == kPageHost;
}

}  // namespace

QUrl BlankPageUrl()
{
    return QUrl(kPageScheme + QStringLiteral("://") + kPageHost + QStringLiteral("/tavrolinload.html"));
}

QString CommandAddress(const QString& command)
{
    return QStringLiteral("http://") + kCommandHost + QLatin1Char('/') + command;
}

QString CommandAddress(const QString& command, int id)
{
    return CommandAddress(command) + QLatin1Char('?') + QString::number(id);
}

const QStringList& CommandNames()
{
    // Built once and in kCommands' order, so a name's index in this list is its index in
    // kCommands.
    static const QStringList names = [] {
        QStringList list;
        for (const CommandSpec& spec : kCommands)
            list << QLatin1String(spec.name);
        return list;
    }();
    return names;
}

std::optional<int> MatchCommandName(const QUrl& url, const QStringList& names)
{
    // A command URL must be plain http on the command host, with no port, user info or fragment. A
    // query is allowed and left to the caller.
    if (!url.isValid() || url.host() != kCommandHost || url.scheme() != QLatin1String("http") || url.port() != -1
        || !url.userInfo().isEmpty() || url.hasFragment())
        return std::nullopt;
    const QString path = url.path(QUrl::FullyDecoded);
    if (!path.startsWith(QLatin1Char('/')))
        return std::nullopt;
    // The decoded path without its leading slash must equal a name exactly, so "/editaccount"
    // matches index 15.
    const qsizetype index = names.indexOf(path.mid(1));
    return index < 0 ? std::nullopt : std::optional<int>(int(index));
}

CommandLink CommandLink::parse(const QUrl& url)
{
    CommandLink link;
    if (!url.isValid())
        return link;
    const QString scheme = url.scheme();  // QUrl keeps schemes and hosts in lower case
    // The blank page is matched first, with every part of the URL compared.
    if (url.matches(BlankPageUrl(), QUrl::None)) {
        link.kind = Kind::BlankPage;
        return link;
    }
    if (url.host() == kCommandHost) {
        const std::optional<int> index = MatchCommandName(url, CommandNames());
        if (!index)
            return link;  // the command host is never opened outside
        link.kind = Kind::Command;
        link.command = CommandNames().at(*index);
        // Numbers are 1-based positions: editaccount at index 15 is command 16.
        link.number = *index + 1;
        link.takesId = kCommands[std::size_t(*index)].takesId;
        // A query on a command without an id is ignored. A malformed id leaves id empty rather
        // than guessed.
        if (link.takesId && url.hasQuery())
            link.id = parseId(url.query(QUrl::FullyDecoded));
        return link;
    }
    // Other pages of the program's own scheme and host are neither commands nor external.
    if (isOwnPage(url))
        return link;
    const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    // Only web addresses with a host, and mailto addresses with a recipient path, count as
    // external. Anything else keeps the default kind.
    if ((web && !url.host().isEmpty()) || (scheme == QLatin1String("mailto") && !url.path().isEmpty()))
        link.kind = Kind::External;
    return link;
}
