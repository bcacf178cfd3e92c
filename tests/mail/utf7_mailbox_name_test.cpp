/*
 * Checks Utf7MailboxName, the modified UTF-7 used for IMAP mailbox names. It covers encoding and
 * decoding against known wire forms, refusal of broken input, and a round trip over many BMP
 * characters.
 */
#include "mail/Utf7MailboxName.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf7MailboxName, EncodesAndDecodesKnownNames)
{
    // A literal & is written as "&-". Other non-ASCII text, tab included, goes as base64 of UTF-16
    // between & and -, so the emoji's surrogate pair shares one run.
    const struct
    {
        QString name;
        QByteArray wire;
    } cases[] = {
        {QStringLiteral("INBOX"), "INBOX"},
        {QStringLiteral("A&B"), "A&-B"},
        {QStringLiteral("&"), "&-"},
        {QStringLiteral("Entwürfe"), "Entw&APw-rfe"},
        {QString::fromUtf8("~peter/mail/\u53f0\u5317/\u65e5\u672c\u8a9e"), "~peter/mail/&U,BTFw-/&ZeVnLIqe-"},
        {QString::fromUtf8("Gel\u00f6schte Elemente"), "Gel&APY-schte Elemente"},
        {QString::fromUtf8("\U0001F600 smile"), "&2D3eAA- smile"},
        {QStringLiteral("tab\there"), "tab&AAk-here"},
        {QString(), ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf7MailboxName::encode(c.name), c.wire) << c.name.toStdString();
        auto decoded = Utf7MailboxName::decode(c.wire);
        ASSERT_TRUE(decoded.ok()) << c.wire.toStdString();
        EXPECT_EQ(*decoded, c.name) << c.wire.toStdString();
    }
}

TEST(Utf7MailboxName, RefusesBrokenEncodings)
{
    // Refused, among others: a run without its closing -, a ! inside a run, raw 8-bit bytes and a
    // raw line break.
    for (const QByteArray& wire : {QByteArray("&U,BTFw"), QByteArray("&U,B!Fw-"), QByteArray("caf\xc3\xa9"),
                                   QByteArray("&AP-"), QByteArray("&2D0-"), QByteArray("&3gA-"), QByteArray("a\nb")}) {
        EXPECT_FALSE(Utf7MailboxName::decode(wire).ok()) << wire.toStdString();
    }
}

TEST(Utf7MailboxName, RoundTripsEveryBmpBlock)
{
    QString name;
    // Every 97th code unit below the surrogates reaches each part of the BMP while the name stays
    // short. The encoded form must contain only printable ASCII.
    for (char16_t unit = 1; unit < 0xd800; unit += 97)
        name.append(QChar(unit));
    const QByteArray wire = Utf7MailboxName::encode(name);
    for (char c : wire)
        EXPECT_TRUE(c >= 0x20 && c <= 0x7e);
    auto decoded = Utf7MailboxName::decode(wire);
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(*decoded, name);
}

} // namespace
