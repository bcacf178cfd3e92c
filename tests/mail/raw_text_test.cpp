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
    EXPECT_EQ(DecodeRawText(GetParam().bytes), GetParam().text);
}

const RawCase kCases[] = {
    {"Ascii", "Subject: hello\r\n", QStringLiteral("Subject: hello\r\n")},
    {"Utf8", "Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80", QString::fromUtf8("Grüße 😀")},
    {"Latin1", "Gr\xFC\xDF" "e", QString::fromUtf8("Grüße")},
    {"Utf8AndLatin1Mixed", "\xC3\xBC and \xFC", QString::fromUtf8("ü and ü")},
    {"OverlongFormIsNotUtf8", "\xC0\xAF", QString::fromUtf8("À¯")},
    {"SurrogateIsNotUtf8", "\xED\xA0\x80", QString::fromUtf8("í\u00A0\u0080")},
    {"CutSequenceAtTheEnd", "ok \xE2\x82", QString::fromUtf8("ok â\u0082")},
    {"NulDropped", QByteArray("a\0b", 3), QStringLiteral("ab")},
};

INSTANTIATE_TEST_SUITE_P(Cases, RawText, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
