#pragma once

#include <QByteArray>

// A header value with each run of adjacent RFC 2047 encoded words (separated by linear white space only)
// of one charset and one encoding written as a single word of their bytes, so that a character a sender
// split across two words is decoded whole. B words are joined by their decoded bytes (their base64 texts
// cannot be joined where the first is padded), Q words by their texts. Words that are not well formed are
// left as they are. Null when the value holds no such run.
QByteArray JoinAdjacentEncodedWords(const char* value);
