#pragma once

#include <QtGlobal>

// Bounds of the IMAP response reader: a reply beyond them is refused instead of read.
struct ImapReaderLimits
{
    qsizetype maxLineLength = 1024 * 1024;
    qsizetype maxLiteral = 256 * 1024 * 1024;
    qsizetype maxResponse = 512 * 1024 * 1024;
    int maxDepth = 32;
    // Items (atoms, strings, lists) of one response: each costs far more memory than its bytes on the
    // wire, so a reply of many tiny items is bounded by their number, not only by its size.
    qsizetype maxItems = 1000000;
};
