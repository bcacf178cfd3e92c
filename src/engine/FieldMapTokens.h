#pragma once

#include <QString>

// Column names survive the trimming tagged text does by these tokens: line break "[\n]", blank
// "[SPACE]", tab "[\t]" and the unit 0xC2A0 "[NBSP]".
QString EncodeMarkerTokens(const QString& text);
// The reverse; the decoded name is returned untrimmed.
QString DecodeMarkerTokens(const QString& text);
// The warning for a stored name that decodes to one beginning with white space (texts 1451 and 1452);
// empty for any other name.
QString LeadingBlankWarning(const QString& stored, const QString& decoded);
