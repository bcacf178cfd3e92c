#pragma once

#include <QByteArrayView>

// Whether bytes are well-formed UTF-8 (RFC 3629: no overlong forms, no surrogates, nothing above
// U+10FFFF) without a NUL: what g_utf8_validate() says of them with their length given, in one pass that
// takes ASCII eight bytes at a time.
bool IsValidUtf8(QByteArrayView bytes);
