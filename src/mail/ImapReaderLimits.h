#pragma once

#include <QtGlobal>

// Bounds of the IMAP response reader: a reply beyond them is refused instead of read.
struct ImapReaderLimits
{
    qsizetype maxLineLength = 1024 * 1024;
    qsizetype maxLiteral = 256 * 1024 * 1024;
    qsizetype maxResponse = 512 * 1024 * 1024;
    int maxDepth = 32;
};
