/*
 * Checks DecodeRawText, which turns raw message bytes into a QString, dropping only NULs and, in
 * UTF-8 blocks, lone 0x80 bytes. Each case pairs input bytes with the expected text. The
 * single-block cases show one choice per block: well-formed UTF-8 is read as UTF-8, and anything
 * else as Latin-1 at one character per byte. The part cases split the message into header blocks
 * and part contents, each decided on its own. So a KOI8-R or Latin-1 part does not change how its
 * UTF-8 neighbours are read.
 */
#include "mail/RawText.h"

#include <gtest/gtest.h>

namespace {

struct RawCase
{
    const char* name;
    QByteArray bytes;
    QString text;
};

class RawText : public ::testing::TestWithParam<RawCase>
{
};

TEST_P(RawText, DecodesWithoutLosingACharacter)
{
    // Exact equality, so a single character read in the wrong encoding fails the case.
    EXPECT_EQ(DecodeRawText(GetParam().bytes), GetParam().text);
}

// Overlong, surrogate and cut sequences are not well-formed UTF-8. The whole block therefore falls
// back to Latin-1, and every byte keeps a character.
const RawCase kCases[] = {
    {"Ascii", "Subject: hello\r\n", QStringLiteral("Subject: hello\r\n")},
    {"Utf8", "Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80", QString::fromUtf8("Grüße 😀")},
    {"Latin1", "Gr\xFC\xDF" "e", QString::fromUtf8("Grüße")},
    // One part, so one decision: its UTF-8 pair is two Latin-1 characters too.
    {"Utf8AndLatin1InOnePart", "\xC3\xBC and \xFC", QString::fromUtf8("Ã¼ and ü")},
    {"OverlongFormIsNotUtf8", "\xC0\xAF", QString::fromUtf8("À¯")},
    {"SurrogateIsNotUtf8", "\xED\xA0\x80", QString::fromUtf8("í\u00A0\u0080")},
    {"CutSequenceAtTheEnd", "ok \xE2\x82", QString::fromUtf8("ok â\u0082")},
    {"NulDropped", QByteArray("a\0b", 3), QStringLiteral("ab")},
};

INSTANTIATE_TEST_SUITE_P(Cases, RawText, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each header block and each part's content is decided on its own. "учёба" in KOI8-R is D5 DE A3 C2 C1,
// whose DE A3 is a well-formed UTF-8 pair (a Thaana letter); "ß²" in Latin-1 is DF B2, another pair.
const QByteArray kMultipartHeader = "Subject: parts\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n";
const QByteArray kUtf8Part = "--b\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nGr\xC3\xBC\xC3\x9F" "e\r\n";
const QByteArray kKoi8Part = "--b\r\nContent-Type: text/plain; charset=koi8-r\r\n\r\n\xD5\xDE\xA3\xC2\xC1\r\n";
// The FC byte is not valid UTF-8, so this whole part is Latin-1 and its DF B2 pair becomes two
// characters.
const QByteArray kLatin1Part = "--b\r\nContent-Type: text/plain; charset=iso-8859-1\r\n\r\nGr\xFC\xDF" "e 3 m\xDF\xB2\r\n";
const QByteArray kEnd = "--b--\r\n";

// Each expected text builds every block with the encoding it should get. ASCII-only blocks read
// the same either way, so the splits only matter around non-ASCII bytes.
const RawCase kPartCases[] = {
    {"Koi8PartBesideUtf8Part", kMultipartHeader + kUtf8Part + kKoi8Part + kEnd,
     QString::fromUtf8(kMultipartHeader + kUtf8Part) + QString::fromLatin1(kKoi8Part) + QString::fromUtf8(kEnd)},
    {"Utf8MessageWithOneLatin1Part",
     "Subject: Gr\xC3\xBC\xC3\x9F" "e\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n" + kUtf8Part + kLatin1Part
         + kUtf8Part + kEnd,
     QString::fromUtf8("Subject: Grüße\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n" + kUtf8Part)
         + QString::fromLatin1(kLatin1Part) + QString::fromUtf8(kUtf8Part + kEnd)},
    {"Utf8HeaderBlockLatin1Body", "Subject: Gr\xC3\xBC\xC3\x9F" "e\r\n\r\nm\xDF\xB2 \xFC\r\n",
     QString::fromUtf8("Subject: Grüße\r\n\r\nm") + QString::fromLatin1("\xDF\xB2 \xFC\r\n")},
    {"Koi8HeaderBlockUtf8Body", "Subject: \xD5\xDE\xA3\xC2\xC1\r\n\r\nGr\xC3\xBC\xC3\x9F" "e",
     QString::fromLatin1("Subject: \xD5\xDE\xA3\xC2\xC1\r\n\r\n") + QString::fromUtf8("Grüße")},
    {"Koi8HeaderBlockAlone", "Subject: \xD5\xDE\xA3\xC2\xC1\r\n",
     QString::fromLatin1("Subject: \xD5\xDE\xA3\xC2\xC1\r\n")},
    {"AttachedMessageBlocksOnTheirOwn",
     kMultipartHeader + "--b\r\nContent-Type: message/rfc822\r\n\r\nSubject: \xD5\xDE\xA3\r\n\r\n\xC3\xBC\r\n" + kEnd,
     QString::fromUtf8(kMultipartHeader + "--b\r\nContent-Type: message/rfc822\r\n\r\n")
         + QString::fromLatin1("Subject: \xD5\xDE\xA3\r\n\r\n") + QString::fromUtf8("ü\r\n" + kEnd)},
    {"NulInALatin1Part", QByteArray("Subject: a\r\n\r\nx\0\xC3\xBC\xFC", 19), QString::fromLatin1("Subject: a\r\n\r\nx\xC3\xBC\xFC")},
    {"NulInAUtf8Part", QByteArray("Subject: \xFC\r\n\r\nx\0\xC3\xBC", 18), QString::fromLatin1("Subject: \xFC\r\n\r\n") + QString::fromUtf8("xü")},
    // An IMAP server sends 0x80 for a NUL: in otherwise UTF-8 bytes it is dropped like one.
    {"NulStandInsInUtf8Blocks", "Subject: Gr\xC3\xBC\x80\xC3\x9F" "e\r\n\r\nx\x80\xC3\xBC\x80",
     QString::fromUtf8("Subject: Grüße\r\n\r\nxü")},
    {"StandInBesideLatin1", "Subject: a\r\n\r\n\xFC\x80", QString::fromLatin1("Subject: a\r\n\r\n\xFC\x80")},
};

// The NUL rows drop the NUL in both kinds of block. In a Latin-1 part, C3 BC stays two characters;
// in a UTF-8 part it becomes one. A lone 0x80 beside Latin-1 is kept.
INSTANTIATE_TEST_SUITE_P(Parts, RawText, ::testing::ValuesIn(kPartCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
