/*
 * Table-driven checks of JoinAdjacentEncodedWords. Each case gives a header value and either the
 * joined value or a null array that means the value stays unchanged. The test compares both the
 * bytes and the nullness, so returning an empty array for "unchanged" fails. Words are joined
 * across blanks and folds when they share a charset (in either letter case) and an encoding. Words
 * stay apart when text, another charset or encoding, missing white space, or a word whose encoded
 * text is not whole lies between them.
 */
#include "mail/EncodedWords.h"

#include "support/ParamName.h"

#include <gtest/gtest.h>

namespace {

struct JoinCase
{
    const char* name;
    const char* value;
    QByteArray joined;  // null: the value stays as it is
};

class EncodedWords : public ::testing::TestWithParam<JoinCase>
{
};

TEST_P(EncodedWords, JoinsOnlyAdjacentWordsOfOneCharsetAndEncoding)
{
    const QByteArray joined = JoinAdjacentEncodedWords(GetParam().value);
    EXPECT_EQ(joined, GetParam().joined);
    // Checked apart from the bytes because QByteArray compares an empty array and a null one as
    // equal.
    EXPECT_EQ(joined.isNull(), GetParam().joined.isNull());
}

// A euro sign is E2 82 AC in UTF-8: "4oI=" holds E2 82, "rA==" holds AC.
const JoinCase kCases[] = {
    {"EuroSplitAcrossTwoPaddedBWords", "=?utf-8?B?4oI=?= =?utf-8?B?rA==?=", "=?utf-8?B?4oKs?="},
    {"EuroSplitAcrossTwoUnpaddedBWords", "=?utf-8?B?4oI?= =?utf-8?B?rA?=", "=?utf-8?B?4oKs?="},
    {"EuroSplitAcrossTwoQWords", "=?utf-8?Q?=E2=82?= =?utf-8?Q?=AC?=", "=?utf-8?Q?=E2=82=AC?="},
    {"FoldedBetweenWordsAndCharsetInAnotherCase", "=?utf-8?B?4oI=?=\r\n\t=?UTF-8?b?rA==?= tail",
     "=?utf-8?B?4oKs?= tail"},
    {"ThreeWordsWithTextAround", "Re: =?utf-8?q?a_?= =?utf-8?Q?b?=  =?utf-8?Q?c?= x", "Re: =?utf-8?Q?a_bc?= x"},
    {"TwoRunsOfTwoCharsets", "=?utf-8?Q?a?= =?utf-8?Q?b?= =?koi8-r?B?9MXT1A==?= =?koi8-r?B?9A==?=",
     "=?utf-8?Q?ab?= =?koi8-r?B?9MXT1PQ=?="},
    {"WordsOfDifferentCharsetsNotJoined", "=?utf-8?Q?=E2=82?= =?iso-8859-1?Q?=AC?=", QByteArray()},
    {"BWithQNotJoined", "=?utf-8?Q?=E2=82?= =?utf-8?B?rA==?=", QByteArray()},
    {"WordAndTextNotJoined", "=?utf-8?Q?=E2=82?= x =?utf-8?Q?=AC?=", QByteArray()},
    {"WordAndBase64TextNotJoined", "=?utf-8?B?4oI=?= rA==", QByteArray()},
    {"WordsWithoutWhiteSpaceNotJoined", "=?utf-8?Q?a?==?utf-8?Q?b?=", QByteArray()},
    {"QWordCutInsideAnEscapeNotJoined", "=?utf-8?Q?=E2=?= =?utf-8?Q?82=AC?=", QByteArray()},
    {"BWordWithAForeignCharacterNotJoined", "=?utf-8?B?4o*I?= =?utf-8?B?rA==?=", QByteArray()},
    {"BWordOfASingleDigitNotJoined", "=?utf-8?B?4oKs4?= =?utf-8?B?rA==?=", QByteArray()},
    {"OneWordAlone", "=?utf-8?B?4oKs?= and text", QByteArray()},
    {"NoWordsAtAll", "plain ?= text =? here", QByteArray()},
    {"Empty", "", QByteArray()},
};

// ParamNameOfField names each instance after the case's name field, so a failure shows which row
// broke.
INSTANTIATE_TEST_SUITE_P(Values, EncodedWords, ::testing::ValuesIn(kCases), ParamNameOfField());

TEST(EncodedWordsOfNothing, StayNull)
{
    // A null pointer going in gives a null array coming out, not merely an empty one.
    EXPECT_TRUE(JoinAdjacentEncodedWords(nullptr).isNull());
}

}  // namespace
