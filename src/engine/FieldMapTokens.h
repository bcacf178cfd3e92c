#pragma once

#include <QString>

// Column names survive the trimming tagged text does by these tokens: line break "[\n]", blank
// "[SPACE]", tab "[\t]" and the unit 0xC2A0 "[NBSP]".
QString EncodeMarkerTokens(const QString& text);
// The reverse. A name that then begins with white space gets an activity-log warning (texts 1451 and
// 1452); the decoded name is returned untrimmed.
QString DecodeMarkerTokens(const QString& text);
