#include "engine/MessageTextDocument.h"

#include "app/AppSettings.h"
#include "base/LocalTime.h"
#include "mail/HtmlToText.h"
#include "mail/MailMessage.h"

#include <algorithm>
#include <ctime>
#include <optional>
#include <vector>

namespace {

constexpr int kHtmlLineWidth = 4096;

bool startsAt(const QString& text, qsizetype at, QLatin1String pattern)
{
    return at <= text.size() && QStringView(text).sliced(at).startsWith(pattern);
}

// CR LF, LF and tab each become one blank; a lone CR stays.
QString joinLines(const QString& html)
{
    QString out;
    out.reserve(html.size());
    for (qsizetype i = 0; i < html.size(); ++i) {
        const QChar c = html[i];
        if (c == QLatin1Char('\r') && i + 1 < html.size() && html[i + 1] == QLatin1Char('\n')) {
            out += QLatin1Char(' ');
            ++i;
        } else {
            out += c == QLatin1Char('\n') || c == QLatin1Char('\t') ? QLatin1Char(' ') : c;
        }
    }
    return out;
}

// Only these letter-case forms of the table and paragraph tags are taken, as prefixes ("<Tr" also
// takes "<Track"); the letters keep their positions, so the text is changed in place.
QString lowerTableTags(QString html)
{
    static const QLatin1String kForms[] = {QLatin1String("P"),     QLatin1String("Tr"), QLatin1String("TR"),
                                           QLatin1String("Td"),    QLatin1String("TD"), QLatin1String("Th"),
                                           QLatin1String("TH"),    QLatin1String("Table"),
                                           QLatin1String("TABLE")};
    for (qsizetype i = html.indexOf(QLatin1Char('<')); i >= 0; i = html.indexOf(QLatin1Char('<'), i + 1)) {
        const qsizetype name = i + 1 < html.size() && html[i + 1] == QLatin1Char('/') ? i + 2 : i + 1;
        for (const QLatin1String form : kForms) {
            if (startsAt(html, name, form)) {
                for (qsizetype k = 0; k < form.size(); ++k)
                    html[name + k] = html[name + k].toLower();
                break;
            }
        }
    }
    return html;
}

// A table row starts on a new line, cells are separated by a blank, and a paragraph closed just before
// its cell loses its end tag.
QString breakTableRows(const QString& html)
{
    QString out;
    out.reserve(html.size() + html.size() / 8);
    for (qsizetype i = 0; i < html.size(); ++i) {
        if (html[i] != QLatin1Char('<')) {
            out += html[i];
        } else if (startsAt(html, i, QLatin1String("<tr"))) {
            out += QLatin1String("<br><tr");
            i += 2;
        } else if (startsAt(html, i, QLatin1String("</p></td>"))) {
            out += QLatin1String("</td>");
            i += 8;
        } else if (startsAt(html, i, QLatin1String("<td")) || startsAt(html, i, QLatin1String("<th"))) {
            out += QLatin1Char(' ');
            out += QLatin1Char('<');
        } else {
            out += html[i];
        }
    }
    return out;
}

// The document as runs of blanks, of line feeds and of other text. A tab counts as a blank and a CR LF
// as a line feed; a lone CR is text.
struct Run
{
    enum Kind { Blanks, LineFeeds, Text } kind;
    qsizetype count;  // blanks, line feeds, or characters of text
    qsizetype begin;  // text only: where it starts in the document
};

std::vector<Run> runsOf(QStringView document)
{
    std::vector<Run> runs;
    for (qsizetype i = 0; i < document.size();) {
        const QChar c = document[i];
        Run::Kind kind = Run::Text;
        qsizetype width = 1;
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            kind = Run::Blanks;
        } else if (c == QLatin1Char('\n')) {
            kind = Run::LineFeeds;
        } else if (c == QLatin1Char('\r') && i + 1 < document.size() && document[i + 1] == QLatin1Char('\n')) {
            kind = Run::LineFeeds;
            width = 2;
        }
        if (!runs.empty() && runs.back().kind == kind)
            ++runs.back().count;
        else
            runs.push_back({kind, 1, i});
        i += width;
    }
    return runs;
}

// Replacing n equal characters by `by` over a run of count, left to right without overlaps.
qsizetype squeeze(qsizetype count, qsizetype n, qsizetype by)
{
    return count / n * by + count % n;
}

// One round of the old whole-text passes: blanks 5, 4, 3, 2, 2 to one; one blank before and one after
// each line break dropped; line feeds 5, 4, 3, 3 to two. Line feeds that only blanks separated join.
std::vector<Run> tidyPass(const std::vector<Run>& runs)
{
    std::vector<Run> out;
    out.reserve(runs.size());
    for (size_t i = 0; i < runs.size(); ++i) {
        Run run = runs[i];
        if (run.kind == Run::Blanks) {
            for (const qsizetype n : {5, 4, 3, 2, 2})
                run.count = squeeze(run.count, n, 1);
            if (i + 1 < runs.size() && runs[i + 1].kind == Run::LineFeeds)
                --run.count;
            if (i > 0 && runs[i - 1].kind == Run::LineFeeds && run.count > 0)
                --run.count;
            if (run.count == 0)
                continue;
        }
        if (run.kind == Run::LineFeeds && !out.empty() && out.back().kind == Run::LineFeeds)
            out.back().count += run.count;
        else
            out.push_back(run);
    }
    for (Run& run : out) {
        if (run.kind == Run::LineFeeds) {
            for (const qsizetype n : {5, 4, 3, 3})
                run.count = squeeze(run.count, n, 2);
        }
    }
    return out;
}

// Where a tag begins, its letters in any case. No letter outside ASCII folds to a letter of the tags
// looked for, so this finds what a search in a lower-cased copy found.
qsizetype indexOfTag(const QString& text, QLatin1String tag, qsizetype from)
{
    for (qsizetype i = text.indexOf(tag.front(), from); i >= 0; i = text.indexOf(tag.front(), i + 1)) {
        if (i + tag.size() > text.size())
            return -1;
        qsizetype k = 1;
        while (k < tag.size() && text[i + k].toLatin1() != 0
               && QChar::toLower(text[i + k].unicode()) == char16_t(tag[k].unicode()))
            ++k;
        if (k == tag.size())
            return i;
    }
    return -1;
}

QString domainOf(const QString& address)
{
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    return at < 0 ? address : address.mid(at + 1);
}

// CR LF pairs become LF; a lone CR stays. The text between two CRs moves down in one piece.
QString withLineFeeds(QString text)
{
    qsizetype cr = QStringView(text).indexOf(QLatin1Char('\r'));
    if (cr < 0)
        return text;
    QChar* data = text.data();
    const qsizetype size = text.size();
    qsizetype kept = cr;
    while (cr < size) {
        qsizetype next = QStringView(text).indexOf(QLatin1Char('\r'), cr + 1);
        if (next < 0)
            next = size;
        const qsizetype from = cr + 1 < size && data[cr + 1] == QLatin1Char('\n') ? cr + 1 : cr;
        std::copy(data + from, data + next, data + kept);
        kept += next - from;
        cr = next;
    }
    text.truncate(kept);
    return text;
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
    // A start can only form where something was removed, so the text before the first one is kept as it is.
    const qsizetype first = start.isEmpty() || end.isEmpty() ? -1 : text.indexOf(start);
    if (first < 0)
        return text;
    QString out;
    out.reserve(text.size());
    out.append(text.constData(), first);
    qsizetype open = -1;  // where the waiting start begins in the output
    for (const QChar c : QStringView(text).mid(first)) {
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
    const qsizetype open = indexOfTag(body, QLatin1String("<html"), 0);
    return open >= 0 && indexOfTag(body, QLatin1String("</html>"), open) >= 0;
}

QString MessageTextDocument::prepareHtml(QString html)
{
    // Each scan below gives what a chain of whole-text replacements gave: their patterns cannot overlap
    // and none forms anew from another's output.
    html = joinLines(html);
    html = lowerTableTags(html);
    html = breakTableRows(html);
    for (const char* start : {"<table", "<thead", "<tbody", "<tr", "<th", "<td", "</table", "</thead", "</tbody",
                              "</tr", "</th", "</td"})
        html = RemoveTagOccurrences(html, QLatin1String(start), QStringLiteral(">"));
    html.replace(QLatin1String("</p"), QLatin1String("<br></p"));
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
    return {withLineFeeds(std::move(body)), false};
}

QString MessageTextDocument::tidy(QString document)
{
    // The passes only change runs of white space and never join two of them, so each run of blanks and
    // line feeds between two pieces of text is tidied on its own; most are one blank or one line feed,
    // which stay as they are. No pass lengthens a run, so the result fits in the document's size.
    const QChar* text = document.constData();
    const qsizetype size = document.size();
    const auto isWhite = [&](qsizetype i) {
        const QChar c = text[i];
        return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')
               || (c == QLatin1Char('\r') && i + 1 < size && text[i + 1] == QLatin1Char('\n'));
    };
    // Text, and a single blank or line feed before text, stay as they are.
    const auto staysAsItIs = [&](qsizetype i) {
        const QChar c = text[i];
        return c.unicode() > u' ' || !isWhite(i)
               || ((c == QLatin1Char(' ') || c == QLatin1Char('\n')) && (i + 1 == size || !isWhite(i + 1)));
    };
    QString out(size, Qt::Uninitialized);
    QChar* end = out.data();
    std::vector<Run> runs;
    for (qsizetype i = 0; i < size;) {
        // Up to the next run that the passes change.
        const qsizetype start = i;
        while (i < size) {
            while (i < size && text[i].unicode() > u' ')  // text: nearly every character
                ++i;
            if (i == size || !staysAsItIs(i))
                break;
            ++i;
        }
        end = std::copy(text + start, text + i, end);
        if (i == size)
            break;
        const qsizetype white = i;
        while (i < size && isWhite(i))
            i += text[i] == QLatin1Char('\r') ? 2 : 1;
        runs = runsOf(QStringView(text + white, i - white));
        // The blank and line-feed passes ran twice over the whole text.
        for (int pass = 0; pass < 2; ++pass)
            runs = tidyPass(runs);
        for (const Run& run : runs)
            end = std::fill_n(end, run.count, QLatin1Char(run.kind == Run::Blanks ? ' ' : '\n'));
    }
    out.truncate(end - out.constData());
    return std::move(out).trimmed();
}

namespace {

// The local fields a wall-clock time is shown with. The wall-clock fields become a calendar time with the
// daylight-saving state left to the C library and are shown again through the local-time formatter, so
// each line keeps its own wall-clock value.
std::optional<std::tm> shownFields(const QDateTime& wallClock)
{
    if (!wallClock.isValid())
        return std::nullopt;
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
    // A time the zone skips is moved the way the C library moves it; every other time is found without
    // it, as mktime() reads the zone file again on each call.
    std::optional<std::time_t> calendar = date.year() < 1900 ? std::optional<std::time_t>(0) : calendarOfLocalFields(fields);
    if (!calendar)
        calendar = std::mktime(&fields);
    return localFields(*calendar);
}

QString formatFields(const std::optional<std::tm>& fields, const char* format)
{
    if (!fields)
        return {};
    char buffer[64];
    const size_t length = std::strftime(buffer, sizeof buffer, format, &*fields);
    return QString::fromLocal8Bit(buffer, static_cast<qsizetype>(length));
}

}  // namespace

QString MessageTextDocument::formatWallClock(const QDateTime& wallClock, const char* format)
{
    return formatFields(shownFields(wallClock), format);
}

QString MessageTextDocument::build(const AppSettings& settings, const MailMessage& message, const QString& emlPath)
{
    const char* dateTimeFormat = settings.values().m_bUsDateFormat ? "%m/%d/%Y %H:%M:%S" : "%d.%m.%Y %H:%M:%S";
    const char* dateFormat = settings.values().m_bUsDateFormat ? "%m/%d/%Y" : "%d.%m.%Y";
    const char* timeFormat = "%H:%M:%S";
    const std::optional<std::tm> local = shownFields(localWallClockOf(message.dateUtc()));
    const std::optional<std::tm> utc = shownFields(message.dateUtc());
    const Body body = bodyOf(message);
    const QString address = message.fromAddress();

    QString document;
    // The header lines rarely take more than a kilobyte: the body is then copied once.
    document.reserve(body.text.size() + 1024);
    appendLine(document, "Header-From-Line: ", message.header(QStringLiteral("From")));
    appendLine(document, "Header-From-Name: ", message.fromName());
    appendLine(document, "Header-From-Address: ", address);
    appendLine(document, "Header-From-Domain: ", domainOf(address));
    appendLine(document, "Header-To-Line: ", message.header(QStringLiteral("TO")));
    appendLine(document, "Header-CC-Line: ", message.header(QStringLiteral("CC")));
    appendLine(document, "Header-Reply-To: ", message.header(QStringLiteral("Reply-To")));
    appendLine(document, "Header-Date: ", formatFields(local, dateTimeFormat));
    appendLine(document, "Header-Date-Date: ", formatFields(local, dateFormat));
    appendLine(document, "Header-Date-Time: ", formatFields(local, timeFormat));
    appendLine(document, "UTC-Header-Date: ", formatFields(utc, dateTimeFormat));
    appendLine(document, "UTC-Header-Date-Date: ", formatFields(utc, dateFormat));
    appendLine(document, "UTC-Header-Date-Time: ", formatFields(utc, timeFormat));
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
