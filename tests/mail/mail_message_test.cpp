/*
 * Tests MailMessage, which parses raw message bytes into decoded headers, addresses, dates, plain
 * and HTML bodies and attachments, and keeps the input bytes unchanged for mimeBytes() and
 * saveEml(). The cases cover encoded words split over adjacent words, quoted-printable and base64
 * in various charsets, NUL and 8-bit bytes, nested multiparts with their depth limit, attached
 * messages, repeated fields, mailbox From lines, malformed input and parsing on several threads at
 * once. fromHeaderBytes() reads just a header block, and fromBytes(whole, header) may take that
 * header message's fields, so several tests compare every route against a plain parse of the same
 * bytes. Copies of a message keep their transport data (UIDL, UID, sequence number and flags)
 * separately from the message they were copied from.
 */
#include "mail/MailMessage.h"

#include "support/NestedMessage.h"
#include "support/ParamName.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <thread>
#include <vector>

namespace {

// A fixture that will not open adds a test failure and yields empty bytes, which parse() then
// reads as an empty message.
QByteArray readFixture(const QString& name)
{
    QFile file(QStringLiteral(TAVROLIN_TEST_DATA "/messages/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

// On a failed parse this records the error and returns a default MailMessage, so the rest of the
// test runs against an empty message instead of reading a missing value.
MailMessage parse(const QByteArray& raw)
{
    Result<MailMessage> parsed = MailMessage::fromBytes(raw);
    EXPECT_TRUE(parsed.ok()) << parsed.error().toStdString();
    return parsed.ok() ? parsed.value() : MailMessage();
}

MailMessage parseFixture(const QString& name)
{
    return parse(readFixture(name));
}

QStringList fixtureNames()
{
    // Only files ending in .eml directly in the messages directory count as fixtures.
    return QDir(QStringLiteral(TAVROLIN_TEST_DATA "/messages")).entryList({QStringLiteral("*.eml")}, QDir::Files);
}

// Touches every accessor, so that a broken parse shows up as a crash or a sanitizer report.
void readEverything(const MailMessage& m)
{
    (void)m.subject();
    (void)m.from();
    (void)m.fromName();
    (void)m.fromAddress();
    // The loop starts one below and ends one past the valid range, so out-of-range indexes are
    // exercised as well.
    for (int i = -1; i <= m.toCount(); ++i)
        (void)m.to(i);
    (void)m.cc();
    (void)m.replyTo();
    (void)m.header(QStringLiteral("Message-ID"));
    (void)m.dateLocal();
    (void)m.dateUtc();
    (void)m.body();
    (void)m.plainTextBody();
    (void)m.htmlBody();
    for (int i = -1; i <= m.attachmentCount(); ++i) {
        (void)m.attachmentFileName(i);
        (void)m.attachmentContentType(i);
        (void)m.attachmentSize(i);
        (void)m.attachmentData(i);
    }
}

} // namespace

TEST(MailMessage, DecodesEncodedHeadersAddressesDateAndEightBitBody)
{
    const MailMessage m = parseFixture(QStringLiteral("encoded-headers.eml"));

    // Adjacent encoded words join without the folding blank; the blank before plain "und" stays.
    EXPECT_EQ(m.subject(), QStringLiteral("Grüße aus Köln und Ärger"));
    EXPECT_EQ(m.fromName(), QStringLiteral("Jürgen Müller"));
    EXPECT_EQ(m.fromAddress(), QStringLiteral("juergen@example.org"));
    EXPECT_EQ(m.from(), QStringLiteral("Jürgen Müller <juergen@example.org>"));
    ASSERT_EQ(m.toCount(), 2);
    // firstTo() keeps the display name; toAddress() returns only the address.
    EXPECT_EQ(m.firstTo(), QStringLiteral("Berta Beispiel <berta@example.com>"));
    EXPECT_EQ(m.to(1), QStringLiteral("carl@example.com"));
    EXPECT_EQ(m.toAddress(0), QStringLiteral("berta@example.com"));
    // With two recipients index 2 is past the end and gives a null string.
    EXPECT_EQ(m.to(2), QString());
    EXPECT_EQ(m.cc(), QStringLiteral("Dora <dora@example.net>"));
    EXPECT_EQ(m.replyTo(), QStringLiteral("replies@example.org"));
    // Lookup ignores the case of the field name, and the Message-ID comes back as written, angle
    // brackets included.
    EXPECT_EQ(m.header(QStringLiteral("message-id")), QStringLiteral("<abc.123+x@mail.example.org>"));
    EXPECT_EQ(m.header(QStringLiteral("X-MAILER")), QStringLiteral("Handwritten 1.0"));
    // The To field comes back as written, with the quotes around the display name, while Subject
    // and From come back decoded.
    EXPECT_EQ(m.header(QStringLiteral("TO")),
              QStringLiteral("\"Berta Beispiel\" <berta@example.com>, carl@example.com"));
    EXPECT_EQ(m.header(QStringLiteral("Subject")), m.subject());
    EXPECT_EQ(m.header(QStringLiteral("From")), QStringLiteral("Jürgen Müller <juergen@example.org>"));
    EXPECT_EQ(m.header(QStringLiteral("Content-Type")), QStringLiteral("text/plain; charset=utf-8"));
    EXPECT_EQ(m.header(QStringLiteral("content-transfer-encoding")), QStringLiteral("8bit"));
    // A missing field gives a null string, not just an empty one.
    EXPECT_TRUE(m.header(QStringLiteral("X-Not-There")).isNull());
    EXPECT_FALSE(m.hasHeader(QStringLiteral("X-Not-There")));

    ASSERT_TRUE(m.hasDate());
    EXPECT_EQ(m.dateUtc(), QDateTime(QDate(2026, 3, 3), QTime(13, 5, 9), Qt::UTC));
    // dateLocal() is the same instant as dateUtc(), only in local time.
    EXPECT_EQ(m.dateLocal(), m.dateUtc().toLocalTime());
    EXPECT_EQ(m.dateLocal().timeSpec(), Qt::LocalTime);

    EXPECT_FALSE(m.hasHtmlBody());
    // Without an HTML part, body() falls back to the plain-text part.
    EXPECT_EQ(m.body(), m.plainTextBody());
    EXPECT_TRUE(m.body().contains(QStringLiteral("Grüße aus Köln.")));
    EXPECT_TRUE(m.body().contains(QStringLiteral("Zweite Zeile: Straße.")));
    EXPECT_EQ(m.attachmentCount(), 0);
}

TEST(MailMessage, DecodesQuotedPrintableInItsCharset)
{
    const MailMessage m = parseFixture(QStringLiteral("quoted-printable.eml"));
    EXPECT_EQ(m.dateUtc(), QDateTime(QDate(2026, 3, 4), QTime(13, 0), Qt::UTC));
    const QString body = m.plainTextBody();
    EXPECT_TRUE(body.contains(QStringLiteral("für Männer und Fräuen.")));
    EXPECT_TRUE(body.contains(QStringLiteral("die weich umbrochen wurde.")));  // soft line break joined
    EXPECT_TRUE(body.contains(QStringLiteral("Gleichheitszeichen: =")));
}

TEST(MailMessage, BodyIsTheHtmlBodyWhenThereIsOne)
{
    const MailMessage htmlOnly = parseFixture(QStringLiteral("html-only.eml"));
    EXPECT_TRUE(htmlOnly.hasHtmlBody());
    EXPECT_FALSE(htmlOnly.hasPlainTextBody());
    EXPECT_TRUE(htmlOnly.plainTextBody().isEmpty());
    EXPECT_EQ(htmlOnly.body(), htmlOnly.htmlBody());
    // The source, not a rendering: entities stay as written.
    EXPECT_TRUE(htmlOnly.body().startsWith(QStringLiteral("<html><head><title>T</title>")));
    EXPECT_TRUE(htmlOnly.body().contains(QStringLiteral("Hallo <b>Welt</b> &amp; &uuml;berall")));

    const MailMessage alternative = parseFixture(QStringLiteral("alternative.eml"));
    EXPECT_TRUE(alternative.hasHtmlBody());
    EXPECT_EQ(alternative.body().trimmed(), QStringLiteral("<html><body><p>HTML version.</p></body></html>"));
    EXPECT_EQ(alternative.plainTextBody().trimmed(), QStringLiteral("Plain version."));
    EXPECT_EQ(alternative.from(), QStringLiteral("Alt Sender <alt@example.org>"));
    EXPECT_EQ(alternative.dateUtc(), QDateTime(QDate(2026, 3, 6), QTime(9, 30), Qt::UTC));
}

TEST(MailMessage, FindsBodiesAndAttachmentsInNestedMultiparts)
{
    const MailMessage m = parseFixture(QStringLiteral("nested.eml"));
    EXPECT_EQ(m.plainTextBody().trimmed(), QStringLiteral("Nested plain ä."));
    EXPECT_TRUE(m.htmlBody().contains(QStringLiteral("<p>Nested <img src=\"cid:logo\"> html</p>")));
    EXPECT_FALSE(m.body().contains(QStringLiteral("Inner body")));

    // Fourteen text bytes followed by every byte value from 0 to 255 once, so the PDF check covers
    // the full byte range.
    QByteArray pdf("%PDF-1.4 tiny\n");
    for (int i = 0; i < 256; ++i)
        pdf.append(static_cast<char>(i));

    struct Expected
    {
        QString name;
        QString type;
        QByteArray data;
    };
    // The inline image without a name is a related part of the HTML body, not an attachment.
    const std::vector<Expected> expected = {
        {QStringLiteral("Rechnung März.pdf"), QStringLiteral("application/pdf"), pdf},  // RFC 2231, UTF-8
        // RFC 2231 continuations in ISO-8859-1
        {QStringLiteral("Grüße und lange Namen.txt"), QStringLiteral("text/plain"), "attached text"},
        {QStringLiteral("café.bin"), QStringLiteral("application/octet-stream"), QByteArray("\0\1\2\3", 4)},
        {QStringLiteral("forwarded.eml"), QStringLiteral("message/rfc822"), QByteArray()},
    };
    ASSERT_EQ(m.attachmentCount(), static_cast<int>(expected.size()));
    for (int i = 0; i < m.attachmentCount(); ++i) {
        SCOPED_TRACE(i);
        const Expected& e = expected[static_cast<size_t>(i)];
        EXPECT_EQ(m.attachmentFileName(i), e.name);
        EXPECT_EQ(m.attachmentContentType(i), e.type);
        EXPECT_EQ(m.attachmentSize(i), m.attachmentData(i).size());
        if (!e.data.isNull()) {
            EXPECT_EQ(m.attachmentData(i), e.data);
        }
    }
    EXPECT_TRUE(m.attachmentData(3).contains("Inner body must not become the outer body."));
    // Index 4 is past the four attachments and gives size 0; index −1 gives an empty name.
    EXPECT_EQ(m.attachmentSize(4), 0);
    EXPECT_TRUE(m.attachmentFileName(-1).isEmpty());
}

TEST(MailMessage, AnAttachedMessageKeepsItsBytesAsTheyCame)
{
    // A folded subject, a quoted-printable part and a double blank mean that any re-encoding of
    // the attached message would change its bytes.
    const QByteArray inner = "From: inner@example.org\r\n"
                             "Subject: folded\r\n  over two lines\r\n"
                             "MIME-Version: 1.0\r\n"
                             "Content-Type: multipart/mixed; boundary=INNER\r\n"
                             "\r\n"
                             "--INNER\r\n"
                             "Content-Type: text/plain; charset=iso-8859-1\r\n"
                             "Content-Transfer-Encoding: quoted-printable\r\n"
                             "\r\n"
                             "Gr=FC=DFe,  two blanks and a soft =\r\n"
                             "break\r\n"
                             "--INNER--\r\n";
    const QByteArray outer = "From: a@example.org\r\nSubject: Fwd\r\nMIME-Version: 1.0\r\n"
                             "Content-Type: multipart/mixed; boundary=OUTER\r\n\r\n"
                             "--OUTER\r\nContent-Type: text/plain\r\n\r\nsee below\r\n"
                             "--OUTER\r\nContent-Type: message/rfc822\r\n"
                             "Content-Disposition: attachment; filename=\"fwd.eml\"\r\n\r\n"
                             + inner + "\r\n--OUTER--\r\n";
    const MailMessage m = MailMessage::fromBytes(outer).value();
    ASSERT_EQ(m.attachmentCount(), 1);
    EXPECT_EQ(m.attachmentData(0), inner);
}

TEST(MailMessage, ANulByteCutsNoTextShort)
{
    const QByteArray binary("\x01\0\x02\0", 4);
    // The explicit length keeps the NUL bytes inside the literal, which would otherwise end it at
    // the first NUL.
    const QByteArray raw = QByteArray("From: a@example.org\r\nSubject: before\0after\r\nX-Order: 42\r\nMIME-Version: 1.0\r\n"
                                      "Content-Type: multipart/mixed; boundary=B\r\n\r\n"
                                      "--B\r\nContent-Type: text/plain\r\n\r\nOrder\0 number: 7\r\nCustomer: Joe\r\n"
                                      "--B\r\nContent-Type: application/octet-stream\r\n"
                                      "Content-Disposition: attachment; filename=\"na\0me.bin\"\r\n"
                                      "Content-Transfer-Encoding: binary\r\n\r\n", 324)
                           + binary + "\r\n--B--\r\n";
    const MailMessage m = MailMessage::fromBytes(raw).value();
    // In the subject the NUL reads as a blank, while in the body it is dropped; the line end
    // before the boundary belongs to the boundary, so the body ends at "Joe".
    EXPECT_EQ(m.subject(), "before after");
    EXPECT_EQ(m.header("X-Order"), "42");
    EXPECT_EQ(m.body(), "Order number: 7\r\nCustomer: Joe");
    ASSERT_EQ(m.attachmentCount(), 1);
    EXPECT_EQ(m.attachmentFileName(0), "na me.bin");
    EXPECT_EQ(m.attachmentData(0), binary);  // a binary part keeps its bytes
    EXPECT_EQ(m.mimeBytes(), raw);           // and so does the message
}

// A NUL is no character but leaves the UTF-8 around it UTF-8, in a raw subject and in a labelled or
// unlabelled text part, whichever transfer encoding; so does the 0x80 an IMAP server sends in its place.
// A 0x80 among other 8-bit bytes that are not UTF-8 stays the Latin-1 character it is.
TEST(MailMessage, ANulKeepsUtf8TextUtf8)
{
    // Each of the two bytes runs through 4 content types and 3 transfer encodings, 24 messages in
    // all.
    for (const QByteArray& nul : {QByteArray("\0", 1), QByteArray("\x80")}) {
        const QByteArray text = "Gr\xC3\xBC\xC3\x9F" "e" + nul + " aus K\xC3\xB6ln \xE2\x82\xAC";
        // toHex().toUpper() turns the byte into its quoted-printable escape, "=00" or "=80".
        const QByteArray quoted = "Gr=C3=BC=C3=9Fe=" + nul.toHex().toUpper() + " aus K=C3=B6ln =E2=82=AC";
        for (const QByteArray& type : {QByteArray("text/plain; charset=utf-8"), QByteArray("text/plain; charset=\"UTF-8\""),
                                       QByteArray("text/plain"), QByteArray("text/html; charset=utf-8")}) {
            for (const QByteArray& encoding : {QByteArray("8bit"), QByteArray("binary"), QByteArray("quoted-printable")}) {
                SCOPED_TRACE((nul.toHex() + " " + type + " " + encoding).constData());
                const QByteArray raw = "From: a@example.org\r\nSubject: " + text + "\r\nMIME-Version: 1.0\r\nContent-Type: "
                                       + type + "\r\nContent-Transfer-Encoding: " + encoding + "\r\n\r\n"
                                       + (encoding == "quoted-printable" ? quoted : text) + "\r\n";
                const MailMessage m = parse(raw);
                // The subject expects two blanks after the word, the byte read as a blank next to
                // the written one, while the body below expects just one.
                EXPECT_EQ(m.subject(), QString::fromUtf8("Grüße  aus Köln €"));
                EXPECT_TRUE(m.body().contains(QString::fromUtf8("Grüße aus Köln €"))) << m.body().toStdString();
            }
        }
    }
    // Here the other 8-bit bytes are not valid UTF-8, so the text is read as Latin-1 and the 0x80
    // stays a character of its own.
    const MailMessage latin1 = parse("Subject: Gr\xFC\xDF" "e \x80\r\nContent-Type: text/plain\r\n\r\nGr\xFC\xDF" "e \x80\r\n");
    EXPECT_TRUE(latin1.subject().startsWith(QString::fromUtf8("Grüße "))) << latin1.subject().toStdString();
    EXPECT_TRUE(latin1.body().startsWith(QString::fromUtf8("Grüße"))) << latin1.body().toStdString();
}

TEST(MailMessage, KeepsAllThirtyOneAttachmentsInOrder)
{
    QByteArray raw = "From: many@example.org\r\nSubject: Many\r\nMIME-Version: 1.0\r\n"
                     "Content-Type: multipart/mixed; boundary=\"B\"\r\n\r\n"
                     "--B\r\nContent-Type: text/plain\r\n\r\nSee the files.\r\n";
    for (int i = 1; i <= 31; ++i) {
        // Zero-padded to two digits: 1 gives file-01.dat and 31 gives file-31.dat.
        const QByteArray name = QStringLiteral("file-%1.dat").arg(i, 2, 10, QLatin1Char('0')).toLatin1();
        const QByteArray data = QByteArray("attachment ") + QByteArray::number(i);
        // Odd parts name their file in the disposition, even ones only in the content type.
        raw += i % 2 ? "--B\r\nContent-Type: application/octet-stream\r\n"
                       "Content-Disposition: attachment; filename=\"" + name + "\"\r\n"
                     : "--B\r\nContent-Type: application/octet-stream; name=\"" + name + "\"\r\n"
                       "Content-Disposition: attachment\r\n";
        raw += "Content-Transfer-Encoding: base64\r\n\r\n";
        raw += data.toBase64() + "\r\n";
    }
    raw += "--B--\r\n";

    const MailMessage m = parse(raw);
    EXPECT_EQ(m.plainTextBody().trimmed(), QStringLiteral("See the files."));
    ASSERT_EQ(m.attachmentCount(), 31);
    for (int i = 0; i < 31; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m.attachmentFileName(i), QStringLiteral("file-%1.dat").arg(i + 1, 2, 10, QLatin1Char('0')));
        EXPECT_EQ(m.attachmentContentType(i), QStringLiteral("application/octet-stream"));
        // The i + 1 offset matters because attachments are numbered from 0 while the files are
        // numbered from 1.
        EXPECT_EQ(m.attachmentData(i), QByteArray("attachment ") + QByteArray::number(i + 1));
        EXPECT_EQ(m.attachmentSize(i), m.attachmentData(i).size());
    }
}

TEST(MailMessage, AnAttachmentIsDecodedAsItsTransferEncodingSays)
{
    QByteArray binary;
    // i * 7 wraps in char, so the 300 bytes spread across the whole byte range.
    for (int i = 0; i < 300; ++i)
        binary.append(static_cast<char>(i * 7));
    struct Case
    {
        const char* name;
        QByteArray encoding;
        QByteArray content;
        QByteArray decoded;
    };
    const std::vector<Case> cases = {
        {"base64 in lines", "base64", binary.toBase64().insert(76, "\r\n").insert(154, "\r\n"), binary},
        {"quoted-printable with a soft break", "quoted-printable", "caf=E9 and =\r\nmore=3D", "caf\xe9 and more="},
        {"uuencode", "x-uuencode", "begin 644 a.txt\r\n#86)C\r\n`\r\nend\r\n", "abc"},
        {"seven bit", "7bit", "plain text", "plain text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray raw = "From: a@example.org\r\nSubject: enc\r\nMIME-Version: 1.0\r\n"
                               "Content-Type: multipart/mixed; boundary=B\r\n\r\n"
                               "--B\r\nContent-Type: text/plain\r\n\r\nbody\r\n"
                               "--B\r\nContent-Type: application/octet-stream\r\n"
                               "Content-Disposition: attachment; filename=\"a.bin\"\r\n"
                               "Content-Transfer-Encoding: " + c.encoding + "\r\n\r\n" + c.content + "\r\n--B--\r\n";
        const MailMessage m = MailMessage::fromBytes(raw).value();
        ASSERT_EQ(m.attachmentCount(), 1);
        EXPECT_EQ(m.attachmentData(0), c.decoded);
        EXPECT_EQ(m.attachmentSize(0), c.decoded.size());
    }
}

TEST(MailMessage, KeepsTheRawBytesAndSavesThemUnchanged)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::vector<QByteArray> inputs;
    for (const QString& name : fixtureNames())
        inputs.push_back(readFixture(name));
    ASSERT_GE(inputs.size(), 6u);
    // Mixed line ends, a bare CR, a NUL and 8-bit bytes in a header.
    static const char odd[] = "Subject: \xe4\xf6\xfc raw\nX-A: 1\r\nX-B: 2\r\r\n\r\nbody\0with nul\r\nend";
    // sizeof odd − 1 drops only the terminating NUL of the literal, so the NUL inside the body
    // stays in the input.
    inputs.push_back(QByteArray(odd, sizeof odd - 1));

    for (size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE(i);
        const MailMessage m = parse(inputs[i]);
        // mimeBytes() and the saved file must equal the input byte for byte, mixed line ends and
        // the NUL included.
        EXPECT_EQ(m.mimeBytes(), inputs[i]);
        const QString path = dir.filePath(QStringLiteral("m%1.eml").arg(i));
        const Status saved = m.saveEml(path);
        ASSERT_TRUE(saved.ok()) << saved.error().toStdString();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), inputs[i]);
    }
}

TEST(MailMessage, SaveEmlReportsAFolderThatDoesNotExist)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("missing/folder/x.eml"));
    const Status saved = parseFixture(QStringLiteral("alternative.eml")).saveEml(path);
    EXPECT_FALSE(saved.ok());
    // The error names the path it could not write, and no file is left behind.
    EXPECT_TRUE(saved.error().contains(path));
    EXPECT_FALSE(QFile::exists(path));
}

TEST(MailMessage, MalformedInputGivesABestEffortParse)
{
    // 300 nested multiparts, each one naming the next boundary, far deeper than the nesting limit
    // the parser reads.
    QByteArray deep = "Subject: deep\r\nContent-Type: multipart/mixed; boundary=\"b0\"\r\n\r\n";
    for (int i = 0; i < 300; ++i)
        deep += "--b" + QByteArray::number(i) + "\r\nContent-Type: multipart/mixed; boundary=\"b" +
                QByteArray::number(i + 1) + "\"\r\n\r\n";
    deep += "--b300\r\nContent-Type: text/plain\r\n\r\ndeepest\r\n";

    const std::vector<QByteArray> inputs = {
        readFixture(QStringLiteral("malformed.eml")),
        "no header here, just words\r\nand a second line",
        "Subject: only a header",
        QByteArray("\xff\xfe\x00\x01garbage\x00\r\n\r\n\x80", 17),
        "Content-Type: multipart/mixed\r\n\r\n--x\r\nContent-Type: text/plain\r\n\r\nno boundary parameter\r\n",
        "Content-Type: multipart/alternative; boundary=\"gone\"\r\n\r\nthe boundary never comes\r\n",
        "Content-Type: text/plain; charset=\"=?x?\"\r\nContent-Transfer-Encoding: x-unknown\r\n\r\n\xe9t\xe9",
        "Subject: =?no-such-charset?Q?abc?= =?UTF-8?B?###?=\r\nFrom: <<<>>>@@\r\nTo: ,,,;;;\r\n\r\nx",
        "Date: Mon, 99 Zzz 20266 25:61:61 +9999\r\n\r\nbody",
        "Subject: " + QByteArray(200000, 'a') + "\r\n\r\nlong header",
        "Content-Type: message/rfc822\r\nContent-Disposition: attachment\r\n\r\n",
        deep,
    };
    // Every input must still parse, keep its bytes, and stand up to every accessor with indexes
    // out of range.
    for (size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE(i);
        const MailMessage m = parse(inputs[i]);
        EXPECT_EQ(m.mimeBytes(), inputs[i]);
        readEverything(m);
    }

    const MailMessage fixture = parse(inputs[0]);
    EXPECT_FALSE(fixture.hasDate());
    EXPECT_TRUE(fixture.body().contains(QStringLiteral("Truncated")));
    EXPECT_EQ(parse(inputs[2]).subject(), QStringLiteral("only a header"));
    EXPECT_FALSE(parse(inputs[8]).hasDate());
    EXPECT_TRUE(parse(inputs[8]).dateLocal().isNull());
    // The charset is unknown, yet the body is not empty: the bytes still come through.
    EXPECT_FALSE(parse(inputs[6]).body().isEmpty());  // unknown charset: the bytes still come through
}

// Parts below 64 levels of multiparts are not read, and the message says so; an attached message is one
// attachment, kept whole however deep it nests.
struct NestingCase
{
    const char* name;
    QByteArray message;
    bool tooDeep;
    QString body;
    QByteArray attached;  // what the first attachment holds, when there is one
};

// Wraps the message in message/rfc822 parts the given number of times; after the loop the
// outermost subject is "nested" and the innermost text sits at the bottom.
QByteArray attachedMessages(int levels)
{
    QByteArray message = "Subject: innermost\r\n\r\ninnermost\r\n";
    for (int level = 0; level < levels; ++level)
        message = "Subject: nested\r\nMIME-Version: 1.0\r\nContent-Type: message/rfc822\r\n"
                  "Content-Disposition: attachment; filename=\"inner.eml\"\r\n\r\n" + message;
    return message;
}

class MailMessageNesting : public ::testing::TestWithParam<NestingCase>
{
};

TEST_P(MailMessageNesting, SaysWhetherPartsWereLeftUnread)
{
    const NestingCase& c = GetParam();
    const MailMessage m = parse(c.message);
    EXPECT_EQ(m.subject(), QStringLiteral("nested"));
    // 64 levels are read fully and 65 are not; when a part lies too deep its body stays empty and
    // nestsTooDeep() reports it.
    EXPECT_EQ(m.nestsTooDeep(), c.tooDeep);
    EXPECT_EQ(m.plainTextBody().trimmed(), c.body);
    if (!c.attached.isEmpty()) {
        ASSERT_EQ(m.attachmentCount(), 1);
        // Seventy wrapped messages make one attachment whose data still holds the innermost text.
        EXPECT_TRUE(m.attachmentData(0).contains(c.attached));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Depths, MailMessageNesting,
    ::testing::Values(NestingCase{"NoMultipart", nestedMessage("Subject: nested\r\n", 0, "deepest"), false, "deepest", {}},
                      NestingCase{"SixtyFourLevels", nestedMessage("Subject: nested\r\n", 64, "deepest"), false, "deepest", {}},
                      NestingCase{"SixtyFiveLevels", nestedMessage("Subject: nested\r\n", 65, "deepest"), true, {}, {}},
                      NestingCase{"ThreeHundredLevels", nestedMessage("Subject: nested\r\n", 300, "deepest"), true, {}, {}},
                      NestingCase{"SeventyAttachedMessages", attachedMessages(70), false, {}, "innermost"}),
    [](const ::testing::TestParamInfo<NestingCase>& info) { return std::string(info.param.name); });

TEST(MailMessage, RepeatedFieldsAndAMailboxLineReadAsMailReadersReadThem)
{
    const MailMessage repeated = parse(
        "From: a@x.org\r\nTo: c@z.org\r\nFrom: B <b@y.org>\r\nTo: D <d@w.org>, e@v.org\r\n"
        "Subject: one\r\nSubject: two\r\n"
        "Date: Mon, 7 Dec 2026 10:00:00 +0100\r\nDate: Tue, 8 Dec 2026 11:00:00 +0000\r\n\r\nbody\r\n");
    // The first From wins, every To field adds its addresses, the last Subject and the last Date
    // win, yet header() gives the first Subject.
    EXPECT_EQ(repeated.fromAddress(), QStringLiteral("a@x.org"));
    ASSERT_EQ(repeated.toCount(), 3);  // every To field's addresses, in order
    EXPECT_EQ(repeated.to(1), QStringLiteral("D <d@w.org>"));
    EXPECT_EQ(repeated.toAddress(2), QStringLiteral("e@v.org"));
    EXPECT_EQ(repeated.subject(), QStringLiteral("two"));
    EXPECT_EQ(repeated.header(QStringLiteral("Subject")), QStringLiteral("one"));
    EXPECT_EQ(repeated.dateUtc(), QDateTime(QDate(2026, 12, 8), QTime(11, 0), Qt::UTC));

    // When the last Date does not parse, the message has no date at all, even though an earlier
    // Date field was valid.
    EXPECT_FALSE(parse("Date: Mon, 7 Dec 2026 10:00:00 +0100\r\nDate: garbage\r\n\r\nx\r\n").hasDate());

    const MailMessage boxed =
        parse("From someone@x.org Mon Dec  7 10:00:00 2026\r\nSubject: boxed\r\nFrom: a@b.org\r\n\r\nthe body\r\n");
    EXPECT_EQ(boxed.subject(), QStringLiteral("boxed"));
    EXPECT_EQ(boxed.fromAddress(), QStringLiteral("a@b.org"));
    // The mailbox From line is skipped, so it is neither a header nor the From address, and the
    // body keeps its final line end.
    EXPECT_EQ(boxed.body(), QStringLiteral("the body\r\n"));
}

TEST(MailMessage, EmptyInputGivesAnEmptyMessage)
{
    // An empty parse and a default-built message must behave alike.
    for (const MailMessage& empty : {parse(QByteArray()), MailMessage()}) {
        EXPECT_TRUE(empty.mimeBytes().isEmpty());
        EXPECT_TRUE(empty.subject().isEmpty());
        EXPECT_TRUE(empty.body().isEmpty());
        EXPECT_FALSE(empty.hasDate());
        EXPECT_EQ(empty.attachmentCount(), 0);
        readEverything(empty);
    }
}

TEST(MailMessage, HeaderMessageCarriesTransportDataThroughCopies)
{
    // What POP3 "TOP n 2" gives: the header and two body lines.
    MailMessage header = parse("Message-ID: <top@example.org>\r\nFrom: Top <top@example.org>\r\nSubject: Top\r\n"
                               "Date: Sun, 08 Mar 2026 07:00:00 +0000\r\n\r\nline one\r\nline two\r\n");
    EXPECT_EQ(header.messageId(), QStringLiteral("<top@example.org>"));
    EXPECT_EQ(header.from(), QStringLiteral("Top <top@example.org>"));
    EXPECT_EQ(header.uid(), 0u);
    EXPECT_EQ(header.sequenceNumber(), 0);

    header.setUidl(QStringLiteral("UIDL-17"));
    // 4000000000 is above the signed 32-bit range, so the UID must be kept unsigned.
    header.setUid(4000000000u);
    header.setSequenceNumber(17);
    header.setFlags({QStringLiteral("\\Seen"), QStringLiteral("\\Deleted"), QStringLiteral("$Custom")});

    const MailMessage copy = header;
    header.setUidl(QStringLiteral("changed"));
    // Changing the original after copying leaves the copy's UIDL as it was.
    EXPECT_EQ(copy.uidl(), QStringLiteral("UIDL-17"));
    EXPECT_EQ(copy.uid(), 4000000000u);
    EXPECT_EQ(copy.sequenceNumber(), 17);
    EXPECT_EQ(copy.subject(), QStringLiteral("Top"));
    EXPECT_TRUE(copy.hasFlag(QStringLiteral("Deleted")));
    // hasFlag() ignores case and the leading backslash, but matches whole names only, so "Delete"
    // does not match \Deleted.
    EXPECT_TRUE(copy.hasFlag(QStringLiteral("\\deleted")));
    EXPECT_TRUE(copy.hasFlag(QStringLiteral("$custom")));
    EXPECT_FALSE(copy.hasFlag(QStringLiteral("Flagged")));
    EXPECT_FALSE(copy.hasFlag(QStringLiteral("Delete")));
}

TEST(MailMessage, ParsesOnManyThreadsAtOnce)
{
    const QByteArray raw = readFixture(QStringLiteral("nested.eml"));
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    // Eight threads each parse 25 times, 200 parses in all; any wrong result is counted in an
    // atomic so that it survives the joins.
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 25; ++i) {
                Result<MailMessage> m = MailMessage::fromBytes(raw);
                if (!m.ok() || m->attachmentCount() != 4 ||
                    m->attachmentFileName(0) != QStringLiteral("Rechnung März.pdf"))
                    ++wrong;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

// A header fetch is read without the parser where its block is plain; whichever way it is read, its fields
// read as the whole message's do (the run compares the two Message-IDs).
struct HeaderBlockCase
{
    const char* name;
    QByteArray block;
};

class HeaderMessage : public ::testing::TestWithParam<HeaderBlockCase>
{
};

// Compares what the header route and a plain parse must agree on, including field names that
// differ only by case and a field that is missing.
void expectSameFields(const MailMessage& message, const MailMessage& expected)
{
    EXPECT_EQ(message.messageId(), expected.messageId());
    EXPECT_EQ(message.subject(), expected.subject());
    EXPECT_EQ(message.from(), expected.from());
    EXPECT_EQ(message.fromName(), expected.fromName());
    ASSERT_EQ(message.toCount(), expected.toCount());
    for (int i = 0; i < expected.toCount(); ++i)
        EXPECT_EQ(message.to(i), expected.to(i));
    EXPECT_EQ(message.cc(), expected.cc());
    EXPECT_EQ(message.dateUtc(), expected.dateUtc());
    for (const char* name : {"X-Folded", "Content-Type", "x-folded", "X-Missing"}) {
        EXPECT_EQ(message.hasHeader(name), expected.hasHeader(name)) << name;
        EXPECT_EQ(message.header(name), expected.header(name)) << name;
    }
}

TEST_P(HeaderMessage, ReadsItsFieldsAsTheWholeMessageDoes)
{
    const QByteArray& block = GetParam().block;
    const Result<MailMessage> header = MailMessage::fromHeaderBytes(block);
    ASSERT_TRUE(header.ok());
    EXPECT_EQ(header->mimeBytes(), block);
    expectSameFields(*header, parse(block));
}

// The whole message read with its header message at hand reads as it does alone, whether it takes the
// header message's fields or, where its block is not the same, reads its own.
TEST_P(HeaderMessage, LendsItsFieldsOnlyToAWholeMessageWithTheSameBlock)
{
    const QByteArray& block = GetParam().block;
    const Result<MailMessage> header = MailMessage::fromHeaderBytes(block);
    ASSERT_TRUE(header.ok());
    // Three whole messages: the same block followed by a body, a block with an extra field in
    // front, and the first half of the block; only the first shares the header message's block.
    for (const QByteArray& whole : {block + "\r\nbody line\r\n", "Subject: another\r\n" + block + "\r\nbody\r\n",
                                    block.left(block.size() / 2)}) {
        SCOPED_TRACE(whole.toStdString());
        const Result<MailMessage> message = MailMessage::fromBytes(whole, *header);
        ASSERT_TRUE(message.ok());
        const MailMessage alone = parse(whole);
        expectSameFields(*message, alone);
        EXPECT_EQ(message->body(), alone.body());
        EXPECT_EQ(message->mimeBytes(), whole);
    }
}

// Each fixture with its header block fetched apart, as IMAP and POP3 runs fetch it.
TEST(HeaderMessageOfFixtures, LendsItsFieldsToItsWholeMessage)
{
    for (const QString& name : fixtureNames()) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray raw = readFixture(name);
        const qsizetype blank = raw.indexOf("\r\n\r\n");
        // The header block ends after the first blank line, so + 4 keeps the blank line; a fixture
        // without one is passed whole.
        const Result<MailMessage> header = MailMessage::fromHeaderBytes(raw.left(blank < 0 ? raw.size() : blank + 4));
        ASSERT_TRUE(header.ok());
        const Result<MailMessage> message = MailMessage::fromBytes(raw, *header);
        ASSERT_TRUE(message.ok());
        const MailMessage alone = parse(raw);
        expectSameFields(*message, alone);
        EXPECT_EQ(message->body(), alone.body());
        EXPECT_EQ(message->attachmentCount(), alone.attachmentCount());
    }
}

// Generated blocks full of encoded words, split inside characters, of mixed charsets and encodings, folded
// or not: the header path reads each as the parser does.
class EncodedWordBlocks
{
public:
    explicit EncodedWordBlocks(unsigned seed) : m_random(seed) {}

    QByteArray next(int number)
    {
        QByteArray block;
        for (const char* name : {"From", "Subject", "To", "X-Folded", "Cc", "Subject"}) {
            // From, To and Cc get an address after the value; the two Subjects and X-Folded get
            // none.
            const bool address = name[0] != 'S' && name[0] != 'X';
            const bool quoted = address && chance(3);
            block += QByteArray(name) + ": " + (quoted ? "\"" : "") + value() + (quoted ? "\"" : "");
            block += address ? " <a" + QByteArray::number(number) + "@x.org>\r\n" : "\r\n";
        }
        // The Message-ID carries the block's number, so each block of a run is unique.
        return block + "Message-ID: <g" + QByteArray::number(number) + "@x>\r\n\r\n";
    }

private:
    // True once in n draws on average; with the fixed seed the sequence of blocks is the same on
    // every run.
    bool chance(unsigned n) { return m_random() % n == 0; }

    template <typename T, size_t N>
    const T& pick(const T (&items)[N])
    {
        return items[m_random() % N];
    }

    QByteArray value()
    {
        // Plain tokens that look like parts of encoded words, so the reader must not take them for
        // encoded words.
        static const char* const plain[] = {"und", "Re:", "x=?y", "?=", "a_b"};
        QByteArray value;
        for (unsigned tokens = 1 + m_random() % 3; tokens > 0; --tokens) {
            if (!value.isEmpty())
                value += pick({" ", "\r\n ", "\r\n\t"});
            value += chance(4) ? QByteArray(pick(plain)) : encodedRun();
        }
        return value;
    }

    // A text's bytes cut at random places into words of one charset and encoding, now and then not.
    QByteArray encodedRun()
    {
        static const char* const texts[] = {"€ und ä", "учёба", "Grüße", "plain", "a_b=c?", "😀"};
        static const char* const charsets[] = {"utf-8", "UTF-8", "iso-8859-1", "koi8-r"};
        const QByteArray bytes = pick(texts);
        const char* charset = pick(charsets);
        char encoding = chance(2) ? 'B' : 'Q';
        QByteArray run;
        for (qsizetype at = 0; at < bytes.size();) {
            // Pieces of 1 to 4 bytes, so a multibyte character can be split across two words, at
            // times of different charsets or encodings.
            const qsizetype length = std::min<qsizetype>(bytes.size() - at, 1 + m_random() % 4);
            if (chance(6))
                charset = pick(charsets);
            if (chance(6))
                encoding = encoding == 'B' ? 'Q' : 'B';
            if (!run.isEmpty())
                run += pick({" ", "\r\n ", "  "});
            run += encodedWord(bytes.mid(at, length), charset, encoding);
            at += length;
        }
        return run;
    }

    QByteArray encodedWord(const QByteArray& bytes, const char* charset, char encoding)
    {
        QByteArray text;
        if (encoding == 'B') {
            // In one case in three the base64 drops its trailing '=' padding.
            text = bytes.toBase64(chance(3) ? QByteArray::OmitTrailingEquals : QByteArray::Base64Encoding);
        } else {
            for (const char c : bytes)
                text += QByteArray("=") + QByteArray(1, c).toHex().toUpper();
        }
        return QByteArray("=?") + charset + '?' + encoding + '?' + text + "?=";
    }

    std::mt19937 m_random;
};

TEST(HeaderMessageOfGeneratedBlocks, ReadsEncodedWordsAsTheParserDoes)
{
    // Seed 2047 and 2000 blocks; the loop stops at the first failure so that a single fault does
    // not flood the output.
    EncodedWordBlocks blocks(2047);
    for (int i = 0; i < 2000; ++i) {
        const QByteArray block = blocks.next(i);
        SCOPED_TRACE(block.toStdString());
        const Result<MailMessage> header = MailMessage::fromHeaderBytes(block);
        ASSERT_TRUE(header.ok());
        expectSameFields(*header, parse(block));
        if (::testing::Test::HasFailure())
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, HeaderMessage,
    ::testing::Values(
        HeaderBlockCase{"EncodedWordsAndFolds",
                        "Message-ID:\r\n <fold.1@x.org> (a comment)\r\nFrom: =?utf-8?B?w6TDtsO8?= <ae@x.org>\r\n"
                        "To: \"Doe, John\" <jd@x.org>,\r\n\tGroup: a@b.org, c@d.org;\r\n"
                        "Subject: =?iso-8859-1?Q?caf=E9?= =?utf-8?q?broken\r\nX-Folded: one\r\n\t two\r\n   three\r\n"
                        "Cc: c@x.org\r\nDate: Tue, 14 Nov 2023 10:00:00 +0100\r\n"
                        "Content-Type: text/plain; charset=utf-8\r\n\r\n"},
        HeaderBlockCase{"RepeatedFieldsWithUnixLineEnds",
                        "From: a@x.org\nTo: c@z.org\nFrom: B <b@y.org>\nTo: D <d@w.org>\nSubject: one\nSubject: two\n"
                        "Date: Mon, 7 Dec 2026 10:00:00 +0100\nDate: garbage\nx-folded:\nMessage-ID: <u@x>\n\n"},
        HeaderBlockCase{"ABodyAfterTheBlock",
                        "Message-ID: <top@x.org>\r\nSubject: Top\r\n\r\nFrom: not a field\r\nline two\r\n"},
        HeaderBlockCase{"NoEmptyLineAtTheEnd", "Subject: cut\r\nMessage-ID: <cut@x.org>\r\n"},
        HeaderBlockCase{"AMailboxLineFirst",
                        "From someone@x.org Mon Dec  7 10:00:00 2026\r\nSubject: boxed\r\nMessage-ID: <box@x>\r\n\r\n"},
        HeaderBlockCase{"EightBitAndControlBytes", "Subject: caf\xe9\r\nX-Folded: a\rb\r\nMessage-ID: <8@x>\r\n\r\n"},
        HeaderBlockCase{"ALineWithoutAColonAndABlankFold",
                        "Subject: s\r\nno colon here\r\nX-Folded: v\r\n   \r\nMessage-ID: <nc@x>\r\n\r\n"},
        HeaderBlockCase{"ANameWithASpace", "Subject : spaced\r\nMessage-ID: <sp@x>\r\n\r\n"},
        HeaderBlockCase{"SplitEncodedWords",
                        "From: =?utf-8?B?4oI=?= =?utf-8?B?rA==?= Shop <shop@x.org>\r\nTo: \"=?utf-8?Q?=E2=82?=\r\n"
                        " =?utf-8?Q?=AC?=\" <to@x.org>\r\nSubject: =?utf-8?B?4oI=?=\r\n =?UTF-8?B?rA==?= 5\r\n"
                        "X-Folded: =?utf-8?Q?=E2?= =?utf-8?Q?=82=AC?= =?utf-8?B?rA==?=\r\n"
                        "Cc: =?iso-8859-1?Q?caf=E9?= =?utf-8?B?4oI=?= =?utf-8?B?rA==?= <c@x.org>\r\nMessage-ID: <s@x>\r\n\r\n"},
        HeaderBlockCase{"ANameLongerThanTheParserTakes",
                        "Message-ID: <long@x>\r\nSubject: hello\r\nX-" + QByteArray(4222, 'a') + ": v\r\n\r\n"}),
    [](const ::testing::TestParamInfo<HeaderBlockCase>& info) { return std::string(info.param.name); });

// A character split across two adjacent encoded words of one charset is decoded whole, in every field and
// whichever way the fields are read; words that must not be joined decode as before.
struct SplitWordCase
{
    const char* name;
    QByteArray block;
    QString subject;
    QString fromName;
};

class SplitEncodedWord : public ::testing::TestWithParam<SplitWordCase>
{
};

TEST_P(SplitEncodedWord, IsDecodedWhole)
{
    const SplitWordCase& c = GetParam();
    const QByteArray whole = c.block + "\r\nbody\r\n";
    const Result<MailMessage> header = MailMessage::fromHeaderBytes(c.block);
    ASSERT_TRUE(header.ok());
    const Result<MailMessage> withHeader = MailMessage::fromBytes(whole, *header);
    ASSERT_TRUE(withHeader.ok());
    // The same fields must read alike from the header message, a parse of the block, a parse of
    // the whole message, and the whole message read with its header message.
    for (const MailMessage& m : {*header, parse(c.block), parse(whole), *withHeader}) {
        EXPECT_EQ(m.subject(), c.subject);
        EXPECT_EQ(m.header(QStringLiteral("Subject")), c.subject);
        EXPECT_EQ(m.fromName(), c.fromName);
        EXPECT_EQ(m.fromAddress(), QStringLiteral("a@x.org"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fields, SplitEncodedWord,
    ::testing::Values(
        SplitWordCase{"EuroAcrossTwoBWords",
                      "From: =?utf-8?B?4oI=?= =?utf-8?B?rA==?= Shop <a@x.org>\r\n"
                      "Subject: Preis 5 =?utf-8?B?4oI=?=\r\n =?utf-8?B?rA==?=\r\n",
                      QString::fromUtf8("Preis 5 €"), QString::fromUtf8("€ Shop")},
        SplitWordCase{"EuroAcrossTwoQWords",
                      "From: \"=?utf-8?Q?=E2=82?= =?utf-8?Q?=AC?=\" <a@x.org>\r\n"
                      "Subject: =?utf-8?Q?Preis_5_=E2?=\r\n\t=?utf-8?Q?=82=AC?=\r\n",
                      QString::fromUtf8("Preis 5 €"), QString::fromUtf8("€")},
        SplitWordCase{"WordsOfDifferentCharsetsNotJoined",
                      "From: =?iso-8859-1?Q?caf=E9?= =?utf-8?B?4oKs?= <a@x.org>\r\n"
                      "Subject: =?iso-8859-1?Q?caf=E9?= =?utf-8?Q?_=E2=82=AC?=\r\n",
                      QString::fromUtf8("café €"), QString::fromUtf8("café€")},
        SplitWordCase{"WordAndTextNotJoined",
                      "From: =?utf-8?B?4oKs?= und =?utf-8?B?4oKs?= <a@x.org>\r\n"
                      "Subject: =?utf-8?Q?=E2=82=AC?= und =?utf-8?B?w6Q=?=\r\n",
                      QString::fromUtf8("€ und ä"), QString::fromUtf8("€ und €")},
        SplitWordCase{"EightBitFieldBesideIt",
                      "X-Raw: caf\xE9\r\nFrom: =?utf-8?B?4oI=?= =?utf-8?B?rA==?= <a@x.org>\r\n"
                      "Subject: =?utf-8?B?4oI=?= =?utf-8?B?rA==?=\r\n",
                      QString::fromUtf8("€"), QString::fromUtf8("€")},
        SplitWordCase{"AfterAMailboxLine",
                      "From someone@x.org Mon Dec  7 10:00:00 2026\r\nFrom: =?utf-8?B?4oI=?= =?utf-8?B?rA==?= "
                      "<a@x.org>\r\nSubject: =?utf-8?B?4oI=?= =?utf-8?B?rA==?=\r\n",
                      QString::fromUtf8("€"), QString::fromUtf8("€")}),
    ParamNameOfField());
