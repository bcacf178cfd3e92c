#pragma once

#include <QByteArray>

// Quoted-printable (RFC 2045) of arbitrary bytes: printable ASCII except "=" literal, blanks and tabs
// literal except before a line end, everything else "=XX" with upper-case hex, soft line breaks
// ("=" CR LF) keeping lines at 76 characters.
QByteArray QuotedPrintableEncode(const QByteArray& bytes);
// The reverse; false for malformed input (a bad escape or a character outside printable ASCII).
bool QuotedPrintableDecode(const QByteArray& text, QByteArray& bytes);
