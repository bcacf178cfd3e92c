/*
 * Matches a dialog page's link against a fixed list of command names and returns the matched name,
 * or an empty string. Two shared lists serve the target dialog and the field editor.
 */
#include "pages/DialogLinks.h"

#include "pages/CommandLink.h"

QString DialogLinks::parse(const QUrl& url) const
{
    const std::optional<int> index = MatchCommandName(url, m_names);
    return index ? m_names.at(*index) : QString();
}

const DialogLinks& DialogLinks::targetDialog()
{
    // A function-local static, built on first use and shared by every later caller.
    static const DialogLinks links({QStringLiteral("excel"), QStringLiteral("access"), QStringLiteral("odbc")});
    return links;
}

const DialogLinks& DialogLinks::fieldEditor()
{
    static const DialogLinks links({QStringLiteral("reloadsample")});
    return links;
}
