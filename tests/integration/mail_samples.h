#pragma once

#include "support/LoopbackPorts.h"

#include <QByteArray>

// Test messages with lines that need dot-stuffing, numbered so that order can be checked.
inline QByteArray sampleMessage(int i)
{
    return "From: Sender <sender@example.org>\r\nTo: rcpt@example.org\r\nSubject: Message " + QByteArray::number(i)
           + "\r\nMessage-ID: <msg" + QByteArray::number(i) + "@example.org>\r\nDate: Mon, 7 Dec 2026 10:00:00 +0000\r\n\r\n"
           + "Body " + QByteArray::number(i) + "\r\n.a line with a leading dot\r\n..two dots\r\nlast line\r\n";
}

