#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The command host of the page links; it names no real server.
inline const QString kCommandHost = QStringLiteral("tavrolin.invalid");

// Where the page view serves its own pages from: "tavrolin://pages/...". The blank page is its first load.
inline const QString kPageScheme = QStringLiteral("tavrolin");
inline const QString kPageHost = QStringLiteral("pages");
QUrl BlankPageUrl();

// "http://tavrolin.invalid/<command>[?<id>]" for a page's link.
QString CommandAddress(const QString& command);
QString CommandAddress(const QString& command, int id);

// What an address in a page means: a command of the table, the blank page, an address to open outside the
// program (http, https, mailto), or nothing that may be followed.
struct CommandLink
{
    enum class Kind { Command, BlankPage, External, Refused };

    Kind kind = Kind::Refused;
    QString command;          // the command's name, for Kind::Command
    int number = 0;           // its place in the command table, from 1
    bool takesId = false;     // the command acts on a record or field given after "?"
    std::optional<int> id;    // that id, when it is a plain decimal number of an int

    // Exact parse: scheme http, the command host and no port, user or fragment, and the path "/" plus a
    // command name of the table (names are matched in the table's order, letter case counts). A command
    // that takes an id reads the query as its id: digits only, within int; anything else gives no id.
    static CommandLink parse(const QUrl& url);
};

// The names of the command table in their order.
const QStringList& CommandNames();

// The place in names of the name an address commands: scheme http, the command host and no port, user
// or fragment, and the path "/" plus one of the names (letter case counts); the query is not looked at.
// Empty for every other address.
std::optional<int> MatchCommandName(const QUrl& url, const QStringList& names);
