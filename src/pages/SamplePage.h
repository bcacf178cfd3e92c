#pragma once

#include <QString>

#include <optional>

// The field editor's pages: the sample message, the loading and the not-found page. No widgets.

// A text made safe to show inside a page and to find again exactly: "&", "<", ">", blanks, line feeds
// ("<br>"), "-" and every other white-space character become entities, so trimming the page around it
// never touches the text.
QString PageEscape(const QString& text);
// The exact inverse of PageEscape.
QString PageUnescape(const QString& page);

// What the sample page shows above the document.
struct SampleHeaders
{
    QString from;
    QString to;
    QString subject;
};

// The sample page (template 189): the headers escaped and the document page-escaped between the lines
// "<!-- START -->" and "<!-- END -->". This is what SAMPLEMESSAGE stores.
QString BuildSamplePage(const SampleHeaders& headers, const QString& document);

// The document between the two comment lines of a sample page; none when either is missing.
std::optional<QString> SampleDocument(const QString& samplePage);

// The sample page rebuilt with the annotated extraction result as its document, the found markers and
// taken values highlighted; none when the page lacks either comment line. Of the stored page only the
// header values are taken, escaped again, so no markup stored in it is shown.
std::optional<QString> BuildSimulationPage(const QString& samplePage, const QString& annotated);

// The page shown while a sample loads (template 188).
QString BuildSampleLoadingPage();

// The page shown when no message passes the filter (template 190): the account's address and the filter's
// sender, subject and ignore lists, all escaped. filterText is the connection's filter as tagged text.
QString BuildSampleNotFoundPage(const QString& accountAddress, const QString& filterText);
