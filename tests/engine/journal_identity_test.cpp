/*
 * Checks when a journal identity may rest on its Message-ID alone: only when the id is longer than
 * ten characters and holds an '@'.
 */
#include "engine/JournalIdentity.h"

#include <gtest/gtest.h>

namespace {

TEST(JournalIdentityRule, MessageIdAloneOnlyWhenLongWithAt)
{
    struct Case
    {
        const char* msgid;
        bool byMessageId;
    };
    const Case cases[] = {
        {"abc@def.gh", false},   // 10 characters
        {"abcd@def.gh", true},   // 11 characters
        {"abcdefghijklmn", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.msgid);
        // Every case uses the same server id, "1", so only the Message-ID decides the outcome.
        EXPECT_EQ(JournalIdentity::of(QStringLiteral("1"), QString::fromLatin1(c.msgid)).byMessageId(), c.byMessageId);
    }
}

}  // namespace
