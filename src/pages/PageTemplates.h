#pragma once

#include <QString>

// The page templates compiled into the program, by their numbers.
namespace PageTemplates {
constexpr int kSettings = 141;
constexpr int kAccounts = 144;
constexpr int kConnections = 153;
constexpr int kConnectionEditor = 157;
constexpr int kOdbcTarget = 178;
constexpr int kMessageLog = 180;
constexpr int kSampleLoading = 188;
constexpr int kSample = 189;
constexpr int kSampleNotFound = 190;
constexpr int kExcelHint = 197;

// Every template number above.
const int* begin();
const int* end();
}  // namespace PageTemplates

// The resource path of a template number; empty for an unknown number.
QString TemplateResourcePath(int id);

// The page proper of a template's text: what stands between "<DRAVIK>" and "</DRAVIK>" (either marker may
// be missing), with LF line ends and without outer white space.
QString TemplatePageText(const QString& text);

// The page of a template; empty, with a log line, when the template does not exist.
QString LoadTextTemplate(int id);
QString LoadTextTemplateFrom(const QString& resourcePath);

// The style sheet that every page shares; pages name it as "pages.css".
QByteArray PageStyleSheet();
