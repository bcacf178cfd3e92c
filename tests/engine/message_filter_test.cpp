/*
 * Drives one table of filter cases through the MessageFilter class and through MatchMessageFilter,
 * which reads the same settings out of an account record and a connection record, so both paths
 * must agree on every row. Under MODE 1 the account address must occur in the To header without
 * regard to case. A SENDER or SUBJECT list accepts when any of its entries occurs in the sender or
 * subject. An IGNORE entry in the subject rejects even when the other lists accept. A second test
 * pins down how list text is split, trimmed and upper-cased.
 */
#include "engine/MessageFilter.h"
#include "store/CTAVROLIN_ACCOUNTS.h"
#include "store/CTAVROLIN_CONNECTS.h"
#include "store/ConfigDatabase.h"
#include "store/StoredText.h"

#include <gtest/gtest.h>

namespace {

// One row holds the account's MODE and EMAIL, the connection's FILTER text, three header values
// and whether the message is taken.
struct FilterCase
{
    const char* what;
    int mode;
    const char* email;
    const char* filter;  // tagged text of FILTER
    const char* from;
    const char* subject;
    const char* to;
    bool taken;
};

// A sender with a display name, so SENDER entries can match the name part as well as the address.
const char* const kFrom = "\"Bob Stone\" <bob@acme.example>";
const char* const kTo = "Orders <orders@example.com>";

// Matching folds case fully, so straße matches STRASSE, and entity escapes in the tagged text are
// decoded first; under MODE 1 an empty EMAIL is found even in an empty To.
const FilterCase kCases[] = {
    {"empty filter takes all", 0, "", "", kFrom, "Hello", kTo, true},
    {"MODE 1, To holds the address in another case", 1, "ORDERS@example.COM", "", kFrom, "x", kTo, true},
    {"MODE 1, To without the address", 1, "sales@example.com", "", kFrom, "x", kTo, false},
    {"MODE 1, empty To", 1, "orders@example.com", "", kFrom, "x", "", false},
    {"MODE 1, empty To and empty EMAIL", 1, "", "", kFrom, "x", "", true},
    {"MODE other than 1 sets no address rule", 2, "sales@example.com", "", kFrom, "x", kTo, true},
    {"SENDER * takes every sender", 0, "", "<SENDER>*</SENDER>", "anyone@else.example", "x", kTo, true},
    {"SENDER * and a word: word present", 0, "", "<SENDER>*;ACME</SENDER>", kFrom, "x", kTo, true},
    {"SENDER * and a word: word missing", 0, "", "<SENDER>*;acme</SENDER>", "eve@other.example", "x", kTo, false},
    {"SENDER matches the display name", 0, "", "<SENDER>bob stone</SENDER>", kFrom, "x", kTo, true},
    {"SENDER never looks at the subject", 0, "", "<SENDER>invoice</SENDER>", kFrom, "Invoice 1", kTo, false},
    {"SUBJECT one of several", 0, "", "<SUBJECT>invoice; order</SUBJECT>", kFrom, "Your ORDER 12", kTo, true},
    {"SUBJECT none matches", 0, "", "<SUBJECT>invoice;order</SUBJECT>", kFrom, "Hello", kTo, false},
    {"SUBJECT * is no restriction", 0, "", "<SUBJECT> * </SUBJECT>", kFrom, "Hello", kTo, true},
    {"blanks inside an entry are kept", 0, "", "<SUBJECT>big deal</SUBJECT>", kFrom, "big  deal", kTo, false},
    {"blanks inside an entry match", 0, "", "<SUBJECT>big deal</SUBJECT>", kFrom, "A BIG DEAL!", kTo, true},
    {"IGNORE rejects", 0, "", "<IGNORE>spam</IGNORE>", kFrom, "Cheap SPAM here", kTo, false},
    {"IGNORE never looks at the sender", 0, "", "<IGNORE>spam</IGNORE>", "spam@x.example", "Hi", kTo, true},
    {"IGNORE * rejects a subject with a star", 0, "", "<IGNORE>*</IGNORE>", kFrom, "5 * 5", kTo, false},
    {"IGNORE * keeps a subject without one", 0, "", "<IGNORE>*</IGNORE>", kFrom, "Hello", kTo, true},
    {"IGNORE wins over accepted sender and subject", 0, "",
     "<SENDER>bob</SENDER><SUBJECT>order</SUBJECT><IGNORE>test</IGNORE>", kFrom, "Test order", kTo, false},
    {"all three lists pass", 0, "", "<SENDER>bob</SENDER><SUBJECT>order</SUBJECT><IGNORE>test</IGNORE>", kFrom,
     "Order 7", kTo, true},
    {"doubled and trailing separators", 0, "", "<SENDER> alpha ;; beta ;</SENDER>", "Beta <b@x>", "x", kTo, true},
    {"doubled separators make no empty entry", 0, "", "<SENDER>alpha;;beta;</SENDER>", "gamma", "x", kTo, false},
    {"non-ASCII letters compare without case", 0, "", "<SENDER>jörg müller</SENDER>",
     "JÖRG MÜLLER <j@beispiel.de>", "x", kTo, true},
    {"sharp s against its upper-case form", 0, "", "<SUBJECT>straße</SUBJECT>", kFrom, "STRASSE 5", kTo, true},
    {"escaped characters in an entry", 0, "", "<SUBJECT>&lt;urgent&gt; &amp;</SUBJECT>", kFrom, "<URGENT> & now",
     kTo, true},
    {"unknown elements are ignored", 0, "", "<OTHER>zzz</OTHER>", kFrom, "x", kTo, true},
    {"MODE rule and lists together", 1, "orders@example.com", "<SUBJECT>order</SUBJECT>", kFrom, "order", "x@y", false},
};

TEST(MessageFilterTable, EveryRule)
{
    ConfigDatabase unopened;  // the record sets only carry values here
    for (const FilterCase& c : kCases) {
        SCOPED_TRACE(c.what);
        const QString email = QString::fromUtf8(c.email);
        const QString filterText = QString::fromUtf8(c.filter);
        const QString from = QString::fromUtf8(c.from);
        const QString subject = QString::fromUtf8(c.subject);
        const QString to = QString::fromUtf8(c.to);

        // Built straight from the raw values; matches then judges one message's three header
        // values.
        const MessageFilter filter(c.mode, email, filterText);
        EXPECT_EQ(filter.matches(from, subject, to), c.taken);

        // The same values put into records, from which MatchMessageFilter must build an equal
        // filter.
        CTAVROLIN_ACCOUNTS account(unopened);
        account.m_MODE = c.mode;
        account.m_EMAIL = email;
        CTAVROLIN_CONNECTS connection(unopened);
        // An empty filter stays a null byte array instead of being encoded, so the empty-filter
        // rows also cover a connection with no stored filter text.
        connection.m_FILTER = filterText.isEmpty() ? QByteArray() : StoreTextInBinary(filterText);
        EXPECT_EQ(MatchMessageFilter(account, connection, from, subject, to), c.taken);
    }
}

TEST(MessageFilterTable, EntriesAreSplitTrimmedAndUpperCased)
{
    // With true, a lone star entry is dropped after trimming and doubled separators make no empty
    // entry; an empty entry would be found in any text.
    EXPECT_EQ(MessageFilter::splitEntries(QStringLiteral(" alpha ;; beta ; *;"), true),
              QStringList({QStringLiteral("ALPHA"), QStringLiteral("BETA")}));
    // With false the stars stay, which is how the IGNORE star rows reject only a subject holding a
    // literal star.
    EXPECT_EQ(MessageFilter::splitEntries(QStringLiteral("*; *"), false),
              QStringList({QStringLiteral("*"), QStringLiteral("*")}));
    // Only the SUBJECT element is given, so the other lists stay empty; the inner blank of "a b"
    // survives the trim.
    const MessageFilter filter(0, QString(), QStringLiteral("<SUBJECT>a b ; c</SUBJECT>"));
    EXPECT_TRUE(filter.senders().isEmpty());
    EXPECT_EQ(filter.subjects(), QStringList({QStringLiteral("A B"), QStringLiteral("C")}));
    EXPECT_TRUE(filter.ignores().isEmpty());
}

} // namespace
