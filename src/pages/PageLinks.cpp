/*
 * Builds the HTML anchors the page builders write, each href taken from CommandAddress, and the
 * placeholder row for an empty table.
 */
#include "pages/PageLinks.h"

#include "base/LanguageTexts.h"
#include "pages/CommandLink.h"

QString CommandLinkTo(const QString& command, int id, const QString& content)
{
    // The two-string arg fills %1 and %2 in one pass, so a "%2" inside the address is left as it
    // is.
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(CommandAddress(command, id), content);
}

QString CommandButton(const QString& command, const QString& caption)
{
    return QStringLiteral("<a class=\"but\" href=\"%1\">%2</a>").arg(CommandAddress(command), caption);
}

QString CommandButton(const QString& command, int id, const QString& caption)
{
    return QStringLiteral("<a class=\"but\" href=\"%1\">%2</a>").arg(CommandAddress(command, id), caption);
}

QString EmptyListRow()
{
    return QStringLiteral("<tr><td colspan=\"5\">%1</td></tr>").arg(lang(91));
}
