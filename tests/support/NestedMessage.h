#pragma once

#include <QByteArray>

// A message whose text lies below `levels` multiparts, each the only part of the one above: fields is its
// header block without the MIME fields, each line ending in CR LF.
inline QByteArray nestedMessage(const QByteArray& fields, int levels, const QByteArray& text)
{
    QByteArray message = fields + "MIME-Version: 1.0\r\n";
    for (int level = 0; level < levels; ++level) {
        if (level > 0)
            message += "--b" + QByteArray::number(level - 1) + "\r\n";
        message += "Content-Type: multipart/mixed; boundary=\"b" + QByteArray::number(level) + "\"\r\n\r\n";
    }
    if (levels > 0)
        message += "--b" + QByteArray::number(levels - 1) + "\r\n";
    message += "Content-Type: text/plain; charset=utf-8\r\n\r\n" + text + "\r\n";
    for (int level = levels - 1; level >= 0; --level)
        message += "--b" + QByteArray::number(level) + "--\r\n";
    return message;
}
