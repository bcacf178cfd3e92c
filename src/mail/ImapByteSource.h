#pragma once

#include "base/Result.h"

#include <QByteArray>

// Where the IMAP response reader takes its bytes from: the socket of a session, or memory in tests.
class ImapByteSource
{
public:
    virtual ~ImapByteSource() = default;

    // One line without its line end; fails when no complete line of at most maxLength bytes arrives.
    virtual Result<QByteArray> readLine(qsizetype maxLength) = 0;
    // Exactly count bytes; fails when fewer arrive.
    virtual Result<QByteArray> readBytes(qsizetype count) = 0;
};
