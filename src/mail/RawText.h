#pragma once

#include <QByteArray>
#include <QString>

// Raw message bytes as text without losing a character: UTF-8 where the bytes are UTF-8, every other
// byte as the Latin-1 character of that value (8-bit mail in ISO-8859-1 or an unlabelled charset).
// NUL bytes are no characters of a text and are dropped.
QString DecodeRawText(const QByteArray& bytes);
