/*
 * Tests MessageBundle's date order and its indexing. One helper builds each MailMessage from a
 * Subject line and an optional Date line. Another reads the bundle back as its list of subjects,
 * so a whole order is checked in one assertion.
 */
#include "mail/MessageBundle.h"

#include <gtest/gtest.h>

namespace {

MailMessage message(const QByteArray& subject, const QByteArray& date)
{
    QByteArray raw = "Subject: " + subject + "\r\n";
    // An empty date leaves the Date header out entirely, which gives the undated case.
    if (!date.isEmpty())
        raw += "Date: " + date + "\r\n";
    raw += "\r\nbody\r\n";
    return MailMessage::fromBytes(raw).value();
}

QStringList subjects(const MessageBundle& bundle)
{
    QStringList out;
    for (int i = 0; i < bundle.messageCount(); ++i)
        out << bundle.at(i).subject();
    return out;
}

} // namespace

TEST(MessageBundle, SortsNewestFirstWithUndatedLastAndTiesInOrder)
{
    MessageBundle bundle;
    bundle.append(message("undated", ""));
    bundle.append(message("old", "Mon, 02 Mar 2026 10:00:00 +0000"));
    // The same instant written in two zones: a tie.
    bundle.append(message("tie-a", "Wed, 04 Mar 2026 12:00:00 +0200"));
    bundle.append(message("new", "Thu, 05 Mar 2026 09:00:00 +0000"));
    bundle.append(message("tie-b", "Wed, 04 Mar 2026 10:00:00 +0000"));
    bundle.append(message("bad-date", "not a date"));

    // Expected order: tie-a at 12:00 +0200 and tie-b at 10:00 +0000 are the same instant, so they
    // keep the order they were appended in. An unparsable date sorts with the undated messages,
    // after "undated" because it was appended later.
    bundle.sortByDateNewestFirst();
    EXPECT_EQ(subjects(bundle), QStringList({"new", "tie-a", "tie-b", "old", "undated", "bad-date"}));
}

TEST(MessageBundle, IndexesAreZeroBasedAndCheckedWhereAsked)
{
    MessageBundle bundle;
    EXPECT_EQ(bundle.messageCount(), 0);
    // mutableAt gives null for any index outside 0 to count-1, on an empty bundle too. find(1)
    // reaches the same element that mutableAt(1) changed.
    EXPECT_EQ(bundle.mutableAt(0), nullptr);
    bundle.append(message("first", ""));
    bundle.append(message("second", ""));
    ASSERT_EQ(bundle.messageCount(), 2);
    EXPECT_EQ(bundle.at(0).subject(), QStringLiteral("first"));
    ASSERT_NE(bundle.mutableAt(1), nullptr);
    bundle.mutableAt(1)->setUid(42);
    EXPECT_EQ(bundle.find(1)->uid(), 42u);
    EXPECT_EQ(bundle.mutableAt(2), nullptr);
    EXPECT_EQ(bundle.mutableAt(-1), nullptr);
    EXPECT_EQ(bundle.find(2), nullptr);
}
