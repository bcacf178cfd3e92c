/*
 * Encodes every byte value plus trailing blanks and a tab, and checks four things: lines stay
 * within 76 characters before the CR, only printable ASCII and line breaks appear, and the text
 * decodes back unchanged. Decoding must reject bad hex, a cut-off escape and a raw non-ASCII byte.
 */
#include "store/QuotedPrintable.h"

#include <QList>

#include <gtest/gtest.h>

namespace {

TEST(QuotedPrintable, EncodesBytesAndKeepsLinesShort)
{
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(static_cast<char>(i));
    all.append("  \t ");
    const QByteArray encoded = QuotedPrintableEncode(all);
    for (const QByteArray& line : encoded.split('\n'))
        EXPECT_LE(line.size(), 77);  // 76 and the CR
    for (char c : encoded)
        EXPECT_TRUE((c >= 32 && c <= 126) || c == '\r' || c == '\n' || c == '\t');
    EXPECT_TRUE(encoded.endsWith("=20") || encoded.endsWith("=09"));
    QByteArray decoded;
    ASSERT_TRUE(QuotedPrintableDecode(encoded, decoded));
    EXPECT_EQ(decoded, all);

    EXPECT_EQ(QuotedPrintableEncode(QByteArray("a\0=", 3)), "a=00=3D");
    EXPECT_FALSE(QuotedPrintableDecode("=G1", decoded));
    EXPECT_FALSE(QuotedPrintableDecode("abc=4", decoded));
    EXPECT_FALSE(QuotedPrintableDecode("\x80", decoded));
}

}  // namespace
