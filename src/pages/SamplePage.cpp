/*
 * Builds the field editor's three pages from their templates and reads a stored sample page back.
 * The document goes through PageEscape and sits between the START and END comment lines, so
 * SampleDocument can cut it out, trim around it and restore it with PageUnescape.
 * BuildSimulationPage checks the stored page, escapes the annotated text and turns the extractor's
 * markers into spans. It then refills the template with only the header values recovered from the
 * stored page.
 */
#include "pages/SamplePage.h"

#include "base/LanguageTexts.h"
#include "engine/FieldExtractor.h"
#include "pages/PagePlaceholders.h"
#include "pages/PageTemplates.h"
#include "store/TaggedText.h"

#include <array>
#include <utility>

namespace {

const QString kStart = QStringLiteral("<!-- START -->");
const QString kEnd = QStringLiteral("<!-- END -->");

// The fixed entities; every other white-space character goes as a numeric reference.
const std::array<std::pair<QChar, QLatin1String>, 6> kEntities = {{
    {u'&', QLatin1String("&amp;")},
    {u'<', QLatin1String("&lt;")},
    {u'>', QLatin1String("&gt;")},
    {u' ', QLatin1String("&nbsp;")},
    {u'\n', QLatin1String("<br>")},
    {u'-', QLatin1String("&#45;")},
}};

// Tries the six fixed entities in table order; false sends the caller on to the white-space and
// plain-character cases.
bool appendEntity(QString& out, QChar c)
{
    for (const auto& [plain, entity] : kEntities) {
        if (c == plain) {
            out += entity;
            return true;
        }
    }
    return false;
}

// The character a numeric reference "&#N;" at position i stands for, and its length.
std::optional<std::pair<QChar, qsizetype>> numericReference(const QString& page, qsizetype i)
{
    // Only decimal references are read: the digits between "&#" and ";" go through toUInt in base
    // 10, so "&#x41;" fails and is copied as text.
    if (!QStringView(page).sliced(i).startsWith(QLatin1String("&#")))
        return std::nullopt;
    const qsizetype semicolon = page.indexOf(u';', i + 2);
    // Rejected when ";" lies more than eight characters past "&", so at most six digits; for
    // "&#10;" the distance is 4.
    if (semicolon < 0 || semicolon - i > 8)
        return std::nullopt;
    bool ok = false;
    const uint code = QStringView(page).sliced(i + 2, semicolon - i - 2).toUInt(&ok);
    // Codes above 0xFFFF would not fit one QChar and stay as text; an empty digit run also fails
    // toUInt.
    if (!ok || code > 0xFFFF)
        return std::nullopt;
    return std::make_pair(QChar(char16_t(code)), semicolon - i + 1);
}

QString filterRow(int label, const QString& value, const char* format)
{
    return QString::fromLatin1(format).arg(lang(label), value);
}

QString listOrStar(const QString& filterText, const QString& tag)
{
    const QString list = XmlGetElement(filterText, tag);
    return list.isEmpty() ? QStringLiteral("*") : XmlEscape(list);
}

// The sample template with the headers escaped and the body as page text.
QString fillSamplePage(const SampleHeaders& headers, const QString& body)
{
    const PageValues values = {
        {QStringLiteral("FROM1"), lang(311)},
        {QStringLiteral("TO1"), lang(312)},
        {QStringLiteral("SUBJECT1"), lang(313)},
        {QStringLiteral("FROM2"), XmlEscape(headers.from)},
        {QStringLiteral("TO2"), XmlEscape(headers.to)},
        {QStringLiteral("SUBJECT2"), XmlEscape(headers.subject)},
        {QStringLiteral("BODY"), body},
    };
    return FillPlaceholders(LoadTextTemplate(PageTemplates::kSample), values);
}

// The header values a stored sample page holds where the template has them; none where the page does not
// follow the template. A stored page may come from an imported file: only these values are taken from it.
SampleHeaders storedHeaders(const QString& samplePage)
{
    const std::optional<PageValues> values = PlaceholderValues(LoadTextTemplate(PageTemplates::kSample), samplePage);
    if (!values)
        return {};
    // A name the stored page lacks gives an empty string, so a missing header shows empty.
    const auto value = [&](const char* name) { return XmlUnescape(values->value(QLatin1String(name))); };
    return {value("FROM2"), value("TO2"), value("SUBJECT2")};
}

}  // namespace

QString PageEscape(const QString& text)
{
    QString out;
    out.reserve(text.size() * 2);
    for (const QChar c : text) {
        if (appendEntity(out, c))
            continue;
        // Other white space goes by its code, e.g. a tab becomes "&#9;" and a carriage return
        // "&#13;", so a CRLF pair becomes "&#13;<br>".
        if (c.isSpace())
            out += QStringLiteral("&#%1;").arg(c.unicode());
        else
            out += c;
    }
    return out;
}

QString PageUnescape(const QString& page)
{
    QString out;
    out.reserve(page.size());
    // At each position the six named forms are tried first, turning "<br>" back into a line feed,
    // then a numeric reference; anything else is copied as it is.
    for (qsizetype i = 0; i < page.size();) {
        bool matched = false;
        for (const auto& [plain, entity] : kEntities) {
            if (QStringView(page).sliced(i).startsWith(entity)) {
                out += plain;
                i += entity.size();
                matched = true;
                break;
            }
        }
        if (matched)
            continue;
        if (const auto reference = numericReference(page, i)) {
            out += reference->first;
            i += reference->second;
            continue;
        }
        out += page[i++];
    }
    return out;
}

QString BuildSamplePage(const SampleHeaders& headers, const QString& document)
{
    return fillSamplePage(headers, PageEscape(document));
}

std::optional<QString> SampleDocument(const QString& samplePage)
{
    const qsizetype start = samplePage.indexOf(kStart);
    const qsizetype end = samplePage.indexOf(kEnd);
    // Only the first occurrence of each line counts; an END that starts before START ends, or is
    // missing, gives none.
    if (start < 0 || end < 0 || end < start + kStart.size())
        return std::nullopt;
    const qsizetype from = start + kStart.size();
    // Trimming drops the template's line breaks and indentation around the document; the
    // document's own blanks and line feeds are entities and survive.
    return PageUnescape(samplePage.mid(from, end - from).trimmed());
}

std::optional<QString> BuildSimulationPage(const QString& samplePage, const QString& annotated)
{
    if (!SampleDocument(samplePage))
        return std::nullopt;
    // The markers are looked up in the escaped text, so they are found only in the form PageEscape
    // leaves them.
    QString body = PageEscape(annotated);
    body.replace(kFoundMarkerStart, QStringLiteral("<span class=\"field\">"));
    body.replace(kTakenValueStart, QStringLiteral("<span class=\"value\">"));
    body.replace(kFoundMarkerEnd, QStringLiteral("</span>"));
    body.replace(kTakenValueEnd, QStringLiteral("</span>"));
    // The headers come from the stored page through XmlUnescape in storedHeaders and are escaped
    // again inside fillSamplePage.
    return fillSamplePage(storedHeaders(samplePage), body);
}

QString BuildSampleLoadingPage()
{
    const PageValues values = {
        {QStringLiteral("LOADSAMPLE1"), lang(309)},
        {QStringLiteral("LOADSAMPLE2"), lang(310)},
        {QStringLiteral("LOADSAMPLE3"), QStringLiteral("res/pictures/sample-loading.svg")},
    };
    return FillPlaceholders(LoadTextTemplate(PageTemplates::kSampleLoading), values);
}

QString BuildSampleNotFoundPage(const QString& accountAddress, const QString& filterText)
{
    const char* row = "<tr><td>%1</td><td>%2</td></tr>\n";
    const QString ignore = XmlGetElement(filterText, QStringLiteral("IGNORE"));
    const QString rows = filterRow(471, XmlEscape(accountAddress), row)
                         + filterRow(472, listOrStar(filterText, QStringLiteral("SENDER")), row)
                         + filterRow(473, listOrStar(filterText, QStringLiteral("SUBJECT")), row)
                         + filterRow(474, ignore.isEmpty() ? QStringLiteral(" ") : XmlEscape(ignore), row);
    const PageValues values = {
        {QStringLiteral("NOTFOUND1"), lang(314)},
        {QStringLiteral("NOTFOUND2"), lang(315)},
        {QStringLiteral("NOTFOUND3"), XmlEscape(accountAddress)},
        {QStringLiteral("NOTFOUND4"), lang(316)},
        {QStringLiteral("FILTER1"), lang(470)},
        {QStringLiteral("FILTERLIST"), rows},
    };
    return FillPlaceholders(LoadTextTemplate(PageTemplates::kSampleNotFound), values);
}
