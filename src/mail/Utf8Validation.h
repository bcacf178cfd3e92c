#pragma once

#include <QByteArrayView>
#include <QList>

#include <optional>

// Whether bytes are well-formed UTF-8 (RFC 3629: no overlong forms, no surrogates, nothing above
// U+10FFFF) without a NUL: what g_utf8_validate() says of them with their length given, in one pass that
// takes ASCII eight bytes at a time.
bool IsValidUtf8(QByteArrayView bytes);

// Where bytes hold a NUL, or its stand-in, in text that is otherwise well-formed UTF-8: a NUL is no
// character of a text, and an IMAP server sends the byte 0x80 in its place (a literal may not hold a NUL),
// which is no UTF-8 where it stands alone. The positions of both, in order; none when any other byte is
// not UTF-8, or when a 0x80 stands in text that is ASCII otherwise, so that 8-bit text in another charset
// (a Windows-1252 euro sign) keeps every byte.
std::optional<QList<qsizetype>> NulsInUtf8(QByteArrayView bytes);

// The bytes without those at the positions.
QByteArray WithoutPositions(QByteArrayView bytes, const QList<qsizetype>& positions);
