/*
 * Builds the message-log page's HTML from journal rows. It fills the page template's placeholders
 * with texts, the filter's period and connection, and one table row per journal entry. Every
 * journal value is XML-escaped before it enters the page.
 */
#include "pages/MessageLogPage.h"

#include "base/LanguageTexts.h"
#include "pages/PageLinks.h"
#include "pages/PagePlaceholders.h"
#include "pages/PageTemplates.h"
#include "store/TaggedText.h"

namespace {

// One below the row limit: a query that returns the full limit shows as kCountCap followed by "+",
// which says that more rows exist than are listed.
constexpr int kCountCap = kEmlLogRowLimit - 1;

QString rowClass(const EmlLogRow& row)
{
    // A reset row is marked as such even if it imported nothing; "error" applies only to other
    // rows with zero records.
    if (row.isReset())
        return QStringLiteral(" class=\"reset\"");
    return row.records == 0 ? QStringLiteral(" class=\"error\"") : QString();
}

QString actions(const EmlLogRow& row)
{
    // A row without a file name gets text 584 instead of buttons, because there is no copy to
    // open.
    if (row.file.trimmed().isEmpty())
        return lang(584);
    const std::pair<const char*, int> buttons[] = {{"emlopen", 292}, {"emlsource", 293}, {"emllocate", 294}};
    QStringList links;
    for (const auto& [command, slot] : buttons)
        links << CommandButton(QLatin1String(command), row.id, lang(slot));
    return links.join(QStringLiteral(" &nbsp;"));
}

QString cell(const QString& content)
{
    return QStringLiteral("<td>") + content + QStringLiteral("</td>");
}

// The time wraps rather than being cut: its column is narrow.
QString timeCell(const QString& content)
{
    return QStringLiteral("<td class=\"wrap\">") + content + QStringLiteral("</td>");
}

QString receivedText(const EmlLogRow& row, bool usDateFormat)
{
    // When the received time could not be parsed, the stored text is shown as it is.
    return row.received.isValid() ? EmlLogTime(row.received, usDateFormat) : row.receivedText;
}

}  // namespace

QString EmlLogTime(const QDateTime& time, bool usDateFormat)
{
    return time.toString(usDateFormat ? QStringLiteral("MM/dd/yyyy HH:mm:ss") : QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

QString EmlLogCount(int rows)
{
    // For example, when rows is the full limit, it is greater than kCountCap and the title shows
    // kCountCap followed by "+"; rows at or below the cap show as a plain number.
    return rows > kCountCap ? QStringLiteral("%1+").arg(kCountCap) : QString::number(rows);
}

QString BuildEmlLogRows(const std::vector<EmlLogRow>& rows, bool usDateFormat)
{
    // A single row spanning all six columns stands for an empty period.
    if (rows.empty())
        return QStringLiteral("<tr><td colspan=\"6\">%1</td></tr>\n").arg(lang(291));
    QString html;
    for (const EmlLogRow& row : rows) {
        html += QStringLiteral("<tr") + rowClass(row) + QLatin1Char('>')
                + timeCell(XmlEscape(receivedText(row, usDateFormat))) + cell(QString::number(row.records))
                + cell(XmlEscape(row.from)) + cell(XmlEscape(row.to)) + cell(XmlEscape(row.subject))
                + cell(actions(row)) + QStringLiteral("</tr>\n");
    }
    return html;
}

QString BuildMessageLogPage(const MessageLogFilter& filter, const QString& connectionName,
                            const std::vector<EmlLogRow>& rows, bool usDateFormat)
{
    PageValues page = {
        {QStringLiteral("NOR"), EmlLogCount(int(rows.size()))},
        {QStringLiteral("EML"), lang(rows.size() == 1 ? 1339 : 279)},
        {QStringLiteral("CONNECT"), filter.connectionId < 0 ? lang(280) : XmlEscape(connectionName)},
        {QStringLiteral("SHOW1"), lang(281)},
        {QStringLiteral("SHOW2"), EmlLogTime(filter.start, usDateFormat)},
        {QStringLiteral("SHOW3"), lang(282)},
        {QStringLiteral("SHOW4"), EmlLogTime(filter.end, usDateFormat)},
        {QStringLiteral("RESETMSG1"), lang(450)},
        {QStringLiteral("RESETMSG2"), lang(451)},
        {QStringLiteral("FILLEML"), BuildEmlLogRows(rows, usDateFormat)},
    };
    const int filterSlots[] = {283, 284, 285, 302, 396, 397, 398, 401};
    // FILTER1 to FILTER8 take the eight texts in the order listed.
    for (int i = 0; i < 8; ++i)
        page.insert(QStringLiteral("FILTER%1").arg(i + 1), lang(filterSlots[i]));
    const std::pair<const char*, int> headings[] = {{"EML1", 286}, {"EML6", 276}, {"EML2", 287},
                                                    {"EML3", 288}, {"EML4", 289}, {"EML5", 290}};
    for (const auto& [name, slot] : headings)
        page.insert(QLatin1String(name), lang(slot));
    return FillPlaceholders(LoadTextTemplate(PageTemplates::kMessageLog), page);
}
