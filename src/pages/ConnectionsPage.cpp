/*
 * Builds the HTML of the connections list page by filling a text template. The rows are built from
 * the connection entries. Each connection's account address is looked up by account id in a hash
 * built once from the account list. Every name and address is escaped, and every action is a
 * command link that carries the connection id. The page-wide captions, the timer line and the help
 * box, shown only while its setting is on, are fixed placeholder values.
 */
#include "pages/ConnectionsPage.h"

#include "app/AppSettings.h"
#include "base/LanguageTexts.h"
#include "base/TextFormat.h"
#include "pages/PageLinks.h"
#include "pages/PagePlaceholders.h"
#include "pages/PageTemplates.h"
#include "store/TaggedText.h"

#include <QHash>

namespace {

QString span(const char* cssClass, const QString& text)
{
    return QStringLiteral("<span class=\"%1\">%2</span>").arg(QLatin1String(cssClass), text);
}

QString timerLine(int minutes)
{
    // Zero minutes reads as text 457. Any other count is formatted with text 456 and escaped.
    if (minutes == 0)
        return lang(457);
    return XmlEscape(minutesText(minutes, 456));
}

QString helpBox()
{
    // The help box holds text 545 and two buttons: one runs hideconhelp and one opens the manual.
    return QStringLiteral("<p>&nbsp;</p>\n<div class=\"conhelp\">") + lang(545) + QStringLiteral("<br><br>")
           + CommandButton(QStringLiteral("hideconhelp"), lang(546)) + QStringLiteral("&nbsp; ")
           + CommandButton(QStringLiteral("coninfoopenmanual"), lang(547)) + QStringLiteral("</div>\n");
}

}  // namespace

QString BuildConnectionRows(const std::vector<ConnectionEntry>& connections, const std::vector<AccountEntry>& accounts)
{
    if (connections.empty())
        return EmptyListRow();
    // The hash is keyed by account id, so a duplicate id keeps the later account's address. A
    // connection whose account id is missing gets an empty address and shows like an account
    // without one.
    QHash<int, QString> emails;
    for (const AccountEntry& account : accounts)
        emails.insert(account.id, account.email);
    QString rows;
    for (const ConnectionEntry& connection : connections) {
        const int id = connection.id;
        const QString email = emails.value(connection.accountId);
        const QString account = email.isEmpty() ? span("red", lang(166))
                                                : lang(20) + QLatin1Char(' ') + XmlEscape(email);
        // The state is itself a link that switches it: clicking the green enabled text runs
        // disableconnect.
        const QString state = connection.enabled
                                  ? CommandLinkTo(QStringLiteral("disableconnect"), id, span("green", lang(151)))
                                  : CommandLinkTo(QStringLiteral("enableconnect"), id, span("red", lang(152)));
        QString buttons;
        // The buttons come in the same order on every row. Each carries the connection id and is
        // followed by a non-breaking space.
        const std::pair<const char*, int> commands[] = {{"runconnect", 188},  {"reportconnect", 540},
                                                        {"editconnect", 144}, {"copyconnect", 521},
                                                        {"exportconnect", 519}, {"deleteconnect", 145}};
        for (const auto& [command, slot] : commands)
            buttons += CommandButton(QLatin1String(command), id, lang(slot)) + QStringLiteral("&nbsp; ");
        // The last button offers the opposite of the connection's current state.
        buttons += connection.enabled ? CommandButton(QStringLiteral("disableconnect"), id, lang(149))
                                      : CommandButton(QStringLiteral("enableconnect"), id, lang(148));
        // The escaped name links to the connection's editor page.
        rows += QStringLiteral("<tr><td>")
                + CommandLinkTo(QStringLiteral("editconnect"), id, XmlEscape(connection.name))
                + QStringLiteral("</td><td>") + account + QStringLiteral("</td><td>") + state
                + QStringLiteral("</td><td>") + buttons + QStringLiteral("</td></tr>\n");
    }
    return rows;
}

QString BuildConnectionsPage(const SettingsValues& values, const std::vector<ConnectionEntry>& connections,
                             const std::vector<AccountEntry>& accounts)
{
    // Placeholder names mapped to their values for the template.
    const PageValues page = {
        {QStringLiteral("CONNECTS"), lang(125)},
        {QStringLiteral("ADDCONNECT"), lang(126)},
        {QStringLiteral("IMPORTCONNECT"), lang(518)},
        {QStringLiteral("LOGFILE"), lang(524)},
        {QStringLiteral("LOGFILE2"), lang(528)},
        {QStringLiteral("CONNECT1"), lang(127)},
        {QStringLiteral("CONNECT2"), lang(128)},
        {QStringLiteral("CONNECT3"), lang(129)},
        {QStringLiteral("CONNECT4"), lang(131)},
        {QStringLiteral("TIMER1"), lang(455)},
        {QStringLiteral("TIMER2"), timerLine(values.m_nTimerMinutes)},
        {QStringLiteral("TIMER3"), lang(458)},
        {QStringLiteral("TIMER4"), lang(459)},
        // Pictures are served beside the page (tavrolin://pages/res/...).
        {QStringLiteral("IMGPATH"), QStringLiteral("res/pictures/")},
        {QStringLiteral("CONHELPINFO"), values.m_bShowConHelp ? helpBox() : QString()},
        {QStringLiteral("LISTCONNECTS"), BuildConnectionRows(connections, accounts)},
    };
    // The template is loaded on every build.
    return FillPlaceholders(LoadTextTemplate(PageTemplates::kConnections), page);
}
