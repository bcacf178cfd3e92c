#pragma once

#include <QString>

// A header section larger than this is passed over (the message stays on the server): real headers are a
// few KiB, and a header is held and parsed whole, so it is bound far below a whole message.
constexpr qsizetype kMaxHeaderBytes = 4 * 1024 * 1024;

// The log text of a header that was passed over.
inline QString HeaderTooLargeText(qint64 number, qint64 bytes)
{
    return QStringLiteral("The header of message %1 is larger than %2 MiB (%3 bytes); it is passed over and stays on "
                          "the server.")
        .arg(number)
        .arg(kMaxHeaderBytes / (1024 * 1024))
        .arg(bytes);
}
