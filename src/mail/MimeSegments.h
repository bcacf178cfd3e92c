#pragma once

#include <QByteArray>

#include <vector>

// A stretch of a raw message: a header block (with the boundary line before it and the empty line that
// ends it) or what follows one up to the next boundary line (a part's content, a preamble, an epilogue).
struct MimeSegment
{
    qsizetype begin;
    qsizetype end;
    bool header;
};

// The raw message cut into its header blocks and contents, in order and without gaps. A header block is
// followed by another where its Content-Type is message/rfc822; a boundary that any block names starts a
// part wherever a line reads "--boundary". A cheap reading of the MIME structure, not the parser's.
std::vector<MimeSegment> MimeSegments(const QByteArray& raw);
