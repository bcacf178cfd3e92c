#pragma once

#include <QByteArray>
#include <QString>

// Raw message bytes as text without losing a character, decided for each header block and each part's
// content on its own (MimeSegments): UTF-8 where all of its bytes are UTF-8, else every byte as the Latin-1
// character of that value (8-bit mail in ISO-8859-1 or an unlabelled charset). Deciding byte run by byte
// run read 8-bit text as the letters its byte pairs happen to spell in UTF-8; deciding for the whole
// message garbled its UTF-8 parts for one Latin-1 part. NUL bytes are no characters of a text and are
// dropped, and so is a 0x80 standing alone in otherwise UTF-8 bytes: what an IMAP server sends for a NUL.
QString DecodeRawText(const QByteArray& bytes);
