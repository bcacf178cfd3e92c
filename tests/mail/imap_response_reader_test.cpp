/*
 * Tests that ImapResponseReader turns raw IMAP reply bytes into ImapResponse values: tagged,
 * untagged and continuation lines, nested lists, quoted strings, NIL and literals, including
 * binary ones that hold line ends. An ImapMemorySource feeds the bytes and each readResponse()
 * call takes one whole response, literals included, so several responses can be read one after
 * another from one source. ImapReaderLimits caps literal size, line length, nesting depth, total
 * response bytes and item count, and every malformed or oversized reply must come back as a failed
 * Result with a non-empty error text.
 */
#include "mail/ImapMemorySource.h"
#include "mail/ImapResponseReader.h"

#include <gtest/gtest.h>

namespace {

// Builds a fresh source and reader for every call, so no state carries over between cases; only
// the first response in the bytes is read, and the default limits apply unless a test passes
// tighter ones.
Result<ImapResponse> readOne(const QByteArray& bytes, ImapReaderLimits limits = {})
{
    ImapMemorySource source(bytes);
    ImapResponseReader reader(source, limits);
    return reader.readResponse();
}

TEST(ImapResponseReader, ReadsStatusResponsesWithCodeAndText)
{
    // For a tagged reply, line keeps everything after the tag, code keeps what stands between the
    // brackets, and codeName() gives that code's first word.
    auto tagged = readOne("a7 NO [AUTHENTICATIONFAILED] Authentication failed.\r\n");
    ASSERT_TRUE(tagged.ok()) << tagged.error().toStdString();
    EXPECT_EQ(tagged->kind, ImapResponse::Kind::Tagged);
    EXPECT_EQ(tagged->tag, "a7");
    EXPECT_EQ(tagged->status, "NO");
    EXPECT_EQ(tagged->codeName(), "AUTHENTICATIONFAILED");
    EXPECT_EQ(tagged->text, "Authentication failed.");
    EXPECT_EQ(tagged->line, "NO [AUTHENTICATIONFAILED] Authentication failed.");

    // The lower-case "ok" comes back as "OK", so status compares in upper case, while code keeps
    // the whole bracket content, blanks included.
    auto greeting = readOne("* ok [CAPABILITY IMAP4rev1 UIDPLUS] ready\r\n");
    ASSERT_TRUE(greeting.ok());
    EXPECT_EQ(greeting->kind, ImapResponse::Kind::Untagged);
    EXPECT_EQ(greeting->status, "OK");
    EXPECT_EQ(greeting->code, "CAPABILITY IMAP4rev1 UIDPLUS");

    auto continuation = readOne("+ go ahead\r\n");
    ASSERT_TRUE(continuation.ok());
    EXPECT_EQ(continuation->kind, ImapResponse::Kind::Continuation);
    EXPECT_EQ(continuation->text, "go ahead");
}

TEST(ImapResponseReader, ReadsFetchWithListsQuotedStringsAndLiterals)
{
    const QByteArray header = "Subject: a\r\nFrom: b@c\r\n\r\n";
    // The literal's announced length comes from header.size(), so the {n} before the line end
    // always matches the bytes that follow it.
    const QByteArray bytes = "* 12 FETCH (UID 40 FLAGS (\\Seen \\Deleted) X \"q \\\"x\\\" \\\\\" Y NIL BODY[HEADER] {"
                             + QByteArray::number(header.size()) + "}\r\n" + header + ")\r\n";
    auto response = readOne(bytes);
    ASSERT_TRUE(response.ok()) << response.error().toStdString();
    ASSERT_EQ(response->data.size(), 3);
    EXPECT_EQ(response->data[0].number(), 12u);
    EXPECT_TRUE(response->data[1].isAtom("fetch"));
    const QList<ImapValue>& items = response->data[2].list;
    // The ten items are UID, 40, FLAGS, the flag list, X, the quoted string, Y, NIL, BODY[HEADER]
    // and the literal; the section stays one atom with its brackets.
    ASSERT_EQ(items.size(), 10);
    EXPECT_EQ(items[1].number(), 40u);
    ASSERT_TRUE(items[3].isList());
    EXPECT_EQ(items[3].list[1].text, "\\Deleted");
    EXPECT_TRUE(items[5].isString());
    EXPECT_EQ(items[5].text, "q \"x\" \\");
    EXPECT_TRUE(items[7].isNil());
    EXPECT_EQ(items[8].text, "BODY[HEADER]");
    EXPECT_TRUE(items[9].isString());
    EXPECT_EQ(items[9].text, header);
}

TEST(ImapResponseReader, ReadsConsecutiveResponsesAndBinaryLiterals)
{
    // The literal has 11 visible bytes, so the length 12 also takes its terminating NUL; the bytes
    // hold a NUL, a closing parenthesis, a line end and a fake {3} marker, and the reader has to
    // copy all of them raw.
    QByteArray binary("a\0b)\r\n{3}\r\n", 12);
    ImapMemorySource source("* 3 EXISTS\r\n* 1 FETCH (BODY[] {12}\r\n" + binary + " UID 9)\r\na1 OK done\r\n");
    ImapResponseReader reader(source);
    auto exists = reader.readResponse();
    ASSERT_TRUE(exists.ok());
    EXPECT_TRUE(exists->data[1].isAtom("EXISTS"));
    auto fetch = reader.readResponse();
    ASSERT_TRUE(fetch.ok()) << fetch.error().toStdString();
    EXPECT_EQ(fetch->data[2].list[1].text, binary);
    EXPECT_EQ(fetch->data[2].list[3].number(), 9u);
    auto done = reader.readResponse();
    ASSERT_TRUE(done.ok());
    EXPECT_EQ(done->tag, "a1");
    // Once the tagged OK has been read the source is empty, so a fourth read fails instead of
    // waiting.
    EXPECT_FALSE(reader.readResponse().ok());
}

TEST(ImapResponseReader, RefusesMalformedAndOversizedReplies)
{
    // Tight limits keep each oversized case short: a 101-byte literal, a 300-byte line and five
    // nested lists all exceed them.
    ImapReaderLimits small;
    small.maxLiteral = 100;
    small.maxLineLength = 200;
    small.maxDepth = 4;
    const struct
    {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty line", "\r\n"},
        {"no status after tag", "a1 FOO bar\r\n"},
        {"bad tag", "(a OK x\r\n"},
        {"untagged without data", "* \r\n"},
        {"unterminated list", "* 1 FETCH (UID 3\r\n"},
        {"unbalanced parenthesis", "* 1 FETCH UID 3)\r\n"},
        {"unterminated quoted", "* LIST () \"/ INBOX\r\n"},
        {"literal not at line end", "* 1 FETCH (BODY[] {3} x)\r\nabc)\r\n"},
        {"literal without length", "* 1 FETCH (BODY[] {}\r\n)\r\n"},
        {"literal length not a number", "* 1 FETCH (BODY[] {1a}\r\nab)\r\n"},
        {"literal beyond limit", "* 1 FETCH (BODY[] {101}\r\n" + QByteArray(101, 'x') + ")\r\n"},
        {"huge literal length", "* 1 FETCH (BODY[] {99999999999999999999999}\r\n)\r\n"},
        {"literal longer than the data", "* 1 FETCH (BODY[] {50}\r\nshort)\r\n"},
        {"nothing after the literal", "* 1 FETCH (BODY[] {3}\r\nabc"},
        {"line beyond limit", "* OK " + QByteArray(300, 'x') + "\r\n"},
        {"no line end", "* OK greeting"},
        {"nesting too deep", "* X (((((a)))))\r\n"},
        {"unterminated code", "* OK [ALERT text\r\n"},
    };
    for (const auto& c : cases) {
        auto response = readOne(c.bytes, small);
        EXPECT_FALSE(response.ok()) << c.name;
        EXPECT_FALSE(response.error().isEmpty()) << c.name;
    }
}

TEST(ImapResponseReader, CountsAllLinesOfOneResponseAgainstItsLimit)
{
    ImapReaderLimits limits;
    limits.maxResponse = 1000;
    QByteArray bytes = "* 1 FETCH (";
    for (int i = 0; i < 200; ++i)
        bytes += "A {0}\r\n";
    bytes += ")\r\n";
    // No single line is long, but the response adds up to 11 + 200 × 7 + 3 = 1414 bytes, above the
    // 1000 allowed, so the limit has to count every line that the literals join together.
    EXPECT_FALSE(readOne(bytes, limits).ok());
}

} // namespace

TEST(ImapResponseReader, CountsTheItemsOfOneResponseAgainstTheirLimit)
{
    // Tiny items cost far more memory than their bytes: "()" is two bytes on the wire and a list in memory.
    ImapReaderLimits limits;
    limits.maxItems = 1000;
    // "1", "FETCH", the outer list, 600 lists, the literal and 396 lists: 1000 items.
    const QByteArray lists = "* 1 FETCH (" + QByteArray("()").repeated(600) + " {0}\r\n" + QByteArray("()").repeated(396) + ")\r\n";
    EXPECT_TRUE(readOne(lists, limits).ok());
    const QByteArray more = "* 1 FETCH (" + QByteArray("()").repeated(600) + " {0}\r\n" + QByteArray("()").repeated(397) + ")\r\n";
    auto refused = readOne(more, limits);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), QStringLiteral("Server reply larger than allowed."));
    // X and 1001 atoms make 1002 items on one line, without lists or literals, which is also over
    // the item limit.
    EXPECT_FALSE(readOne("* X " + QByteArray("a ").repeated(1001) + "\r\n", limits).ok());
}
