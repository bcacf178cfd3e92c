/*
 * Checks that MimeSegments cuts a raw message into consecutive segments, each marked as a header
 * block or as content. Every case is written as its pieces in order. The test joins the pieces
 * into one message and expects one segment per piece, each starting where the previous one ended,
 * with the piece's bytes and header flag.
 */
#include "mail/MimeSegments.h"

#include "support/ParamName.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A segment by its bytes, so that a row reads as the message does.
struct Piece
{
    QByteArray bytes;
    bool header;
};

struct SegmentCase
{
    const char* name;
    std::vector<Piece> pieces;
};

class MimeSegmentsOf : public ::testing::TestWithParam<SegmentCase>
{
};

TEST_P(MimeSegmentsOf, CutsAtHeaderBlocksAndBoundaries)
{
    QByteArray raw;
    for (const Piece& piece : GetParam().pieces)
        raw += piece.bytes;
    const std::vector<MimeSegment> segments = MimeSegments(raw);
    ASSERT_EQ(segments.size(), GetParam().pieces.size());
    // at holds the previous segment's end, so the segments must cover the message with no gap or
    // overlap.
    qsizetype at = 0;
    for (size_t i = 0; i < segments.size(); ++i) {
        SCOPED_TRACE(i);
        const Piece& piece = GetParam().pieces[i];
        EXPECT_EQ(segments[i].begin, at);
        EXPECT_EQ(raw.mid(segments[i].begin, segments[i].end - segments[i].begin), piece.bytes);
        EXPECT_EQ(segments[i].header, piece.header);
        at = segments[i].end;
    }
}

// In these rows a boundary line belongs to the header block after it, and a closing boundary
// begins content. A message/rfc822 part yields its own header block, a line that only looks like a
// boundary stays content, and an empty message gives no segments.
const SegmentCase kCases[] = {
    {"SinglePart", {{"Subject: a\r\n\r\n", true}, {"body\r\n", false}}},
    {"HeaderBlockAlone", {{"Subject: a\nX-B: b\n", true}}},
    {"Multipart",
     {{"Content-Type: multipart/mixed;\r\n boundary=\"b1\"\r\n\r\n", true},
      {"preamble\r\n", false},
      {"--b1\r\nContent-Type: text/plain\r\n\r\n", true},
      {"one\r\n", false},
      {"--b1\r\n\r\n", true},
      {"two\r\n", false},
      {"--b1--\r\nepilogue\r\n", false}}},
    {"NestedMultipartAndAttachedMessage",
     {{"Content-Type: multipart/mixed; boundary=outer\r\n\r\n", true},
      {"--outer\r\nContent-Type: multipart/alternative; boundary=inner\r\n\r\n", true},
      {"--inner\r\n\r\n", true},
      {"text\r\n", false},
      {"--inner--\r\n", false},
      {"--outer\r\nContent-Type: message/rfc822\r\n\r\n", true},
      {"Subject: inner\r\n\r\n", true},
      {"inner body\r\n--not-a-boundary\r\n", false},
      {"--outer--\r\n", false}}},
    {"Empty", {}},
};

INSTANTIATE_TEST_SUITE_P(Messages, MimeSegmentsOf, ::testing::ValuesIn(kCases), ParamNameOfField());

}  // namespace
