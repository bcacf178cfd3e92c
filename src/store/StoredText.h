#pragma once

#include <QByteArray>
#include <QString>

// Stored text: how a text lives in a long-binary column. The UTF-16LE units of the trimmed text
// ("{{EMPTY}}" for a text that is empty after trimming) followed by one blank; no BOM, no length, no NUL.
inline constexpr char16_t kStoredEmptyMarker[] = u"{{EMPTY}}";

void StoreTextInBinary(const QString& text, QByteArray& bytes);
QByteArray StoreTextInBinary(const QString& text);

// An empty array reads as the empty text; an odd last byte is ignored; the marker reads as empty.
QString LoadTextFromBinary(const QByteArray& bytes);

// Trims the white space that the stored and tagged texts drop (the C library's wide space test:
// blanks, tabs, line breaks, vertical tab, form feed and the Unicode spaces that are not no-break spaces).
QString TrimStoredWhitespace(const QString& text);
