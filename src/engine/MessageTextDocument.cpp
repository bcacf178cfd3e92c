#include "engine/MessageTextDocument.h"

#include "app/AppSettings.h"
#include "mail/HtmlToText.h"
#include "mail/MailMessage.h"

#include <QStringList>

#include <ctime>
#include <initializer_list>
#include <utility>

namespace {

constexpr int kHtmlLineWidth = 4096;

using Replacement = std::pair<const char*, const char*>;

// Each replacement over the whole text, left to right, without overlaps, in the order given.
void replaceEach(QString& text, std::initializer_list<Replacement> replacements)
{
    for (const auto& [from, to] : replacements)
        text.replace(QLatin1String(from), QLatin1String(to));
}

QString domainOf(const QString& address)
{
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    return at < 0 ? address : address.mid(at + 1);
}

void appendLine(QString& document, const char* label, const QString& value)
{
    document += QLatin1String(label);
    document += value;
    document += QLatin1Char('\n');
}

} // namespace

QString RemoveTagOccurrences(const QString& text, const QString& start, const QString& end)
{
    // One pass: the text goes to the output as it is read; from the first start that waits for its end,
    // everything up to and including that end is taken back out. Taking it from the end of the output
    // lets a start that only forms where a removed element was joined be found, as repeated rescans would.
    if (start.isEmpty() || end.isEmpty())
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype open = -1;  // where the waiting start begins in the output
    for (const QChar c : text) {
        out += c;
        if (open < 0) {
            if (c == start.back() && out.endsWith(start))
                open = out.size() - start.size();
        } else if (c == end.back() && out.size() - open >= end.size() && out.endsWith(end)) {
            out.truncate(open);
            open = -1;
        }
    }
    return out;
}

bool MessageTextDocument::looksLikeHtml(const QString& body)
{
    const QString lower = body.toLower();
    const qsizetype open = lower.indexOf(QLatin1String("<html"));
    return open >= 0 && lower.indexOf(QLatin1String("</html>"), open) >= 0;
}

QString MessageTextDocument::prepareHtml(QString html)
{
    replaceEach(html, {{"\r\n", "\n"}, {"\n", " "}, {"\t", " "}});
    replaceEach(html, {{"<P", "<p"},         {"<Tr", "<tr"},         {"<TR", "<tr"},       {"<Td", "<td"},
                       {"<TD", "<td"},       {"<Th", "<th"},         {"<TH", "<th"},       {"<Table", "<table"},
                       {"<TABLE", "<table"}, {"</P", "</p"},         {"</Tr", "</tr"},     {"</TR", "</tr"},
                       {"</Td", "</td"},     {"</TD", "</td"},       {"</Th", "</th"},     {"</TH", "</th"},
                       {"</Table", "</table"}, {"</TABLE", "</table"}});
    replaceEach(html, {{"<tr", "<br><tr"}, {"</p></td>", "</td>"}, {"<td", " <td"}, {"<th", " <th"}});
    for (const char* start : {"<table", "<thead", "<tbody", "<tr", "<th", "<td", "</table", "</thead", "</tbody",
                              "</tr", "</th", "</td"})
        html = RemoveTagOccurrences(html, QLatin1String(start), QStringLiteral(">"));
    replaceEach(html, {{"</p", "<br></p"}});
    html = RemoveTagOccurrences(html, QStringLiteral("<p"), QStringLiteral(">"));
    html = RemoveTagOccurrences(html, QStringLiteral("</p"), QStringLiteral(">"));
    return html;
}

MessageTextDocument::Body MessageTextDocument::bodyOf(const MailMessage& message)
{
    QString body = message.body();
    if (looksLikeHtml(body) || message.hasHtmlBody()) {
        HtmlToText converter;
        converter.setLineWidth(kHtmlLineWidth);
        const QString text = converter.toText(prepareHtml(body)).trimmed();
        if (text.isEmpty())
            return {message.plainTextBody(), false};
        return {text, true};
    }
    body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return {body, false};
}

QString MessageTextDocument::tidy(QString document)
{
    replaceEach(document, {{"\r\n", "\n"}, {"\t", " "}});
    for (int pass = 0; pass < 2; ++pass) {
        replaceEach(document, {{"     ", " "},
                               {"    ", " "},
                               {"   ", " "},
                               {"  ", " "},
                               {"  ", " "},
                               {" \n", "\n"},
                               {"\n ", "\n"},
                               {"\n\n\n\n\n", "\n\n"},
                               {"\n\n\n\n", "\n\n"},
                               {"\n\n\n", "\n\n"},
                               {"\n\n\n", "\n\n"}});
    }
    return document.trimmed();
}

QString MessageTextDocument::formatWallClock(const QDateTime& wallClock, const char* format)
{
    if (!wallClock.isValid())
        return {};
    // The wall-clock fields become a calendar time with the daylight-saving state left to the C library
    // and are shown again through the local-time formatter, so each line keeps its own wall-clock value.
    const QDate date = wallClock.date();
    const QTime time = wallClock.time();
    std::tm fields{};
    fields.tm_year = date.year() - 1900;
    fields.tm_mon = date.month() - 1;
    fields.tm_mday = date.day();
    fields.tm_hour = time.hour();
    fields.tm_min = time.minute();
    fields.tm_sec = time.second();
    fields.tm_isdst = -1;
    const std::time_t calendar = date.year() < 1900 ? 0 : std::mktime(&fields);

    std::tm local{};
    if (!localtime_r(&calendar, &local))
        return {};
    char buffer[64];
    const size_t length = std::strftime(buffer, sizeof buffer, format, &local);
    return QString::fromLocal8Bit(buffer, static_cast<qsizetype>(length));
}

QString MessageTextDocument::build(const AppSettings& settings, const MailMessage& message, const QString& emlPath)
{
    const char* dateTimeFormat = settings.values().m_bUsDateFormat ? "%m/%d/%Y %H:%M:%S" : "%d.%m.%Y %H:%M:%S";
    const char* dateFormat = settings.values().m_bUsDateFormat ? "%m/%d/%Y" : "%d.%m.%Y";
    const char* timeFormat = "%H:%M:%S";
    const QDateTime local = message.dateLocal();
    const QDateTime utc = message.dateUtc();
    const Body body = bodyOf(message);
    const QString address = message.fromAddress();

    QString document;
    appendLine(document, "Header-From-Line: ", message.header(QStringLiteral("From")));
    appendLine(document, "Header-From-Name: ", message.fromName());
    appendLine(document, "Header-From-Address: ", address);
    appendLine(document, "Header-From-Domain: ", domainOf(address));
    appendLine(document, "Header-To-Line: ", message.header(QStringLiteral("TO")));
    appendLine(document, "Header-CC-Line: ", message.header(QStringLiteral("CC")));
    appendLine(document, "Header-Reply-To: ", message.header(QStringLiteral("Reply-To")));
    appendLine(document, "Header-Date: ", formatWallClock(local, dateTimeFormat));
    appendLine(document, "Header-Date-Date: ", formatWallClock(local, dateFormat));
    appendLine(document, "Header-Date-Time: ", formatWallClock(local, timeFormat));
    appendLine(document, "UTC-Header-Date: ", formatWallClock(utc, dateTimeFormat));
    appendLine(document, "UTC-Header-Date-Date: ", formatWallClock(utc, dateFormat));
    appendLine(document, "UTC-Header-Date-Time: ", formatWallClock(utc, timeFormat));
    appendLine(document, "Header-Subject: ", message.header(QStringLiteral("Subject")));
    appendLine(document, "Header-Message-ID: ", message.header(QStringLiteral("Message-ID")));
    appendLine(document, "Header-X-Mailer: ", message.header(QStringLiteral("X-Mailer")));
    appendLine(document, "Body-Source-Format: ", body.fromHtml ? QStringLiteral("HTML") : QStringLiteral("TEXT"));
    appendLine(document, "EML-Folder-Path: ", emlPath);
    appendLine(document, "EML-Save-Path: ", emlPath.isEmpty() ? QString() : settings.values().m_strEmlFolder + emlPath);
    document += QLatin1String("\nFULL-MESSAGE-START\n\n");
    document += body.text;
    document += QLatin1String("\n\nFULL-MESSAGE-END\n");
    return tidy(document);
}

QString BuildMessageText(const AppSettings& settings, const MailMessage* message, const QString& emlPath)
{
    if (!message)
        return {};
    return MessageTextDocument::build(settings, *message, emlPath);
}
