#pragma once

#include <QDateTime>
#include <QString>

class AppSettings;
class MailMessage;

// The text form of a message that field markers are searched in: named header lines, the message date
// in several forms, the paths of the .eml copy and the body flattened to text between a start and an
// end line. Users write their markers against these lines, so labels, order and passes are fixed.
class MessageTextDocument
{
public:
    // The body as it goes into the document, and whether it came from the HTML conversion.
    struct Body
    {
        QString text;
        bool fromHtml = false;
    };

    // The document of a message; emlPath is the .eml path relative to the .eml folder (empty: no copy).
    static QString build(const AppSettings& settings, const MailMessage& message, const QString& emlPath);

    static Body bodyOf(const MailMessage& message);
    // True when the lower-cased text holds "<html" and, from there on, "</html>".
    static bool looksLikeHtml(const QString& body);
    // The tag passes that run on an HTML body before it is converted to text: table rows on their own
    // line, cells separated by a blank, paragraphs ending in a line break.
    static QString prepareHtml(QString html);
    // The final white-space passes over the whole document, then trimmed.
    static QString tidy(QString document);

    // A wall-clock time formatted the way the date lines show it (strftime form). An invalid time
    // gives the empty text.
    static QString formatWallClock(const QDateTime& wallClock, const char* format);
};

// The message text document of a message; a missing message gives the empty text.
QString BuildMessageText(const AppSettings& settings, const MailMessage* message, const QString& emlPath);

// Removes HTML elements by prefix: every text from a start up to and including the next end, left to right;
// a start without an end after it and everything after it stay.
QString RemoveTagOccurrences(const QString& text, const QString& start, const QString& end);
