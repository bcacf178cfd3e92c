#pragma once

#include "mail/ImapByteSource.h"
#include "mail/ImapReaderLimits.h"
#include "mail/ImapResponse.h"

// Reads IMAP responses one at a time: atoms, quoted strings, literals {n} and nested lists. Every
// malformed or oversized reply ends in an error; the reader never waits for more than a literal
// announces and never holds more than its limits allow.
class ImapResponseReader
{
public:
    explicit ImapResponseReader(ImapByteSource& source, ImapReaderLimits limits = {});

    Result<ImapResponse> readResponse();
    // Literals larger than this are read past in pieces and dropped (ImapValue::droppedBytes); 0: none.
    void setMaxKeptLiteral(qsizetype bytes) { m_maxKept = bytes; }

private:
    Status nextLine();
    Status parseStatus(ImapResponse& response);
    Status parseItems(QList<ImapValue>& items, int depth);
    Result<ImapValue> parseQuoted();
    Result<ImapValue> parseLiteral();
    ImapValue parseAtom();
    Status malformed(const char* what) const;

    ImapByteSource& m_source;
    ImapReaderLimits m_limits;
    QByteArray m_line;
    qsizetype m_pos = 0;
    qsizetype m_total = 0;
    qsizetype m_items = 0;
    qsizetype m_maxKept = 0;
};
