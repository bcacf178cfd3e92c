/*
 * Runs an IMAP conversation over m_socket through an ImapResponseReader built on it. Every command
 * goes through execute, which tags it, sends its pieces and passes untagged replies to
 * noteUntagged and an optional handler. It returns the tagged completion, which expectOk turns
 * into a Status, while track stores any failure in m_lastError; most public methods clear
 * m_lastError first. The session keeps the capabilities, the selected mailbox, its UIDVALIDITY and
 * message count, and the UIDs it marked \Deleted. closeConnection resets all of this, also when
 * the stream gets out of step. Fetches turn each reply into a FetchItem with parseFetch and merge
 * these before building MailMessage objects.
 */
#include "mail/ImapSession.h"

#include "mail/HeaderLimit.h"
#include "mail/Utf7MailboxName.h"

#include <map>
#include <optional>
#include <utility>

namespace {

const QString kAuthenticationFailed = QStringLiteral("Authentication failed.");

// The items of one "* n FETCH (...)" response that the session asks for.
struct FetchItem
{
    int sequence = 0;
    quint32 uid = 0;
    bool hasFlags = false;
    QStringList flags;
    // An empty optional means no section arrived; an empty QByteArray means an empty one did.
    std::optional<QByteArray> body;
    qint64 droppedBody = 0;  // the section's size when the reader dropped it
    // Stays -1 until an RFC822.SIZE item is seen, so a real size of 0 remains distinguishable.
    qint64 size = -1;
    QByteArray internalDate;
};

// Servers write a section's field list their own way (quoted, in another letter case): only the part
// before it is compared.
bool isSection(const QByteArray& key, const QByteArray& section)
{
    const qsizetype list = section.indexOf(" (");
    if (list < 0)
        return key.compare(section, Qt::CaseInsensitive) == 0;
    // The key must match up to the field list and then have a space: section "BODY[HEADER.FIELDS
    // (MESSAGE-ID)]" has " (" at 18, so key "body[header.fields (\"Message-ID\")]" matches.
    // "BODY[HEADER]" has no list and is compared whole, in any letter case.
    return key.size() > list && key.at(list) == ' ' && key.left(list).compare(section.left(list), Qt::CaseInsensitive) == 0;
}

std::optional<FetchItem> parseFetch(const ImapResponse& response, const QByteArray& section)
{
    // Only untagged data replies shaped "n FETCH (...)" qualify; status replies and other data
    // give nullopt.
    if (response.kind != ImapResponse::Kind::Untagged || !response.status.isEmpty() || response.data.size() < 3)
        return std::nullopt;
    const auto sequence = response.data.at(0).number();
    // A sequence number outside 1..0x7fffffff would not fit the int field, so the reply is
    // ignored.
    if (!sequence || *sequence < 1 || *sequence > 0x7fffffff || !response.data.at(1).isAtom("FETCH")
        || !response.data.at(2).isList())
        return std::nullopt;
    FetchItem item;
    item.sequence = int(*sequence);
    const QList<ImapValue>& items = response.data.at(2).list;
    // Items come as key-value pairs. An odd trailing key is skipped, and a key that is not an atom
    // rejects the whole reply.
    for (qsizetype i = 0; i + 1 < items.size(); i += 2) {
        const ImapValue& key = items.at(i);
        const ImapValue& value = items.at(i + 1);
        if (!key.isAtom())
            return std::nullopt;
        if (key.isAtom("UID")) {
            if (const auto uid = value.number())
                item.uid = *uid;
        } else if (key.isAtom("FLAGS") && value.isList()) {
            item.hasFlags = true;
            for (const ImapValue& flag : value.list) {
                if (flag.isAtom())
                    item.flags << QString::fromUtf8(flag.text);
            }
        } else if (key.isAtom("RFC822.SIZE")) {
            if (const auto size = value.number())
                item.size = *size;
        } else if (key.isAtom("INTERNALDATE") && value.isString()) {
            item.internalDate = value.text;
        } else if (isSection(key.text, section) && value.isString()) {
            // A literal the reader dropped leaves body unset and keeps only its size.
            if (value.droppedBytes > 0)
                item.droppedBody = value.droppedBytes;
            else
                item.body = value.text;
        }
    }
    return item;
}

bool isQuotable(const QByteArray& value)
{
    // Values over 1000 bytes, control characters and any byte outside printable ASCII make the
    // caller send a literal instead.
    if (value.size() > 1000)
        return false;
    for (char c : value) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u > 0x7e)
            return false;
    }
    return true;
}

QString replyText(const ImapResponse& response)
{
    return QString::fromUtf8(response.line).trimmed();
}

bool isKeywordAtom(const QString& flag)
{
    if (flag.isEmpty())
        return false;
    for (QChar ch : flag) {
        const char16_t u = ch.unicode();
        // Refuses controls, space, non-ASCII characters, atom-specials and ']', so the flag can go
        // out as a bare atom.
        if (u <= 0x20 || u >= 0x7f || QStringLiteral("(){%*\"\\]").contains(ch))
            return false;
    }
    return true;
}

} // namespace

ImapSession::~ImapSession()
{
    closeConnection();
}

void ImapSession::setTimeouts(int connectMs, int readMs, int exchangeMs)
{
    m_connectMs = connectMs;
    m_readMs = readMs;
    m_exchangeMs = exchangeMs;
}

Status ImapSession::track(Status status)
{
    // Only failures are stored; a success leaves m_lastError as it was.
    if (!status)
        m_lastError = status.error();
    return status;
}

void ImapSession::closeConnection()
{
    m_socket.close();
    // Without a reader, requireConnection fails until the next connect.
    m_reader.reset();
    m_capabilities.clear();
    m_selected = false;
    m_selectedName.clear();
    m_uidValidity = 0;
    m_left.reset();
    m_messageCount = 0;
    m_deletedUids.clear();
}

Status ImapSession::requireConnection() const
{
    if (!m_reader || !m_socket.isOpen())
        return Status::failure(QStringLiteral("Not connected."));
    return Status::success();
}

void ImapSession::noteCapabilities(const QByteArray& list)
{
    m_capabilities.clear();
    // simplified() collapses runs of blanks, so splitting on one space gives the words; they are
    // stored upper-cased.
    for (const QByteArray& word : list.simplified().split(' ')) {
        if (!word.isEmpty())
            m_capabilities.insert(word.toUpper());
    }
}

void ImapSession::noteUntagged(const ImapResponse& response)
{
    if (!response.status.isEmpty()) {
        // sizeof counts the terminating NUL. sizeof("CAPABILITY") - 1 is 10, which leaves "
        // IMAP4rev1 ..." for noteCapabilities to simplify. sizeof("UIDVALIDITY") is 12, which
        // skips the word and one space, so "UIDVALIDITY 3857" yields 3857.
        if (response.codeName() == "CAPABILITY")
            noteCapabilities(response.code.mid(int(sizeof("CAPABILITY")) - 1));
        else if (response.codeName() == "UIDVALIDITY")
            m_uidValidity = response.code.mid(int(sizeof("UIDVALIDITY"))).trimmed().toUInt();
        return;
    }
    const QList<ImapValue>& data = response.data;
    // In a bare CAPABILITY reply the words follow the atom as separate items, so they are joined
    // with spaces again.
    if (!data.isEmpty() && data.at(0).isAtom("CAPABILITY")) {
        QByteArray words;
        for (qsizetype i = 1; i < data.size(); ++i)
            words += data.at(i).text + ' ';
        noteCapabilities(words);
    } else if (data.size() >= 2 && data.at(1).isAtom("EXISTS")) {
        if (const auto count = data.at(0).number(); count && *count <= 0x7fffffff)
            m_messageCount = int(*count);
    } else if (data.size() >= 2 && data.at(1).isAtom("EXPUNGE")) {
        // Each EXPUNGE removes one message; the count never goes below zero.
        if (m_messageCount > 0)
            --m_messageCount;
    }
}

Result<ImapResponse> ImapSession::execute(QList<QByteArray> pieces, const Handler& handler, bool loggingOut)
{
    if (Status connected = requireConnection(); !connected)
        return connected;
    // Tags run a1, a2 and so on; closeConnection does not reset m_tagCounter, so numbering
    // continues across reconnects.
    const QByteArray tag = "a" + QByteArray::number(++m_tagCounter);
    const auto broken = [this](const Status& status) {
        // After a failed read or write the stream is out of step: nothing more can be trusted.
        closeConnection();
        return Result<ImapResponse>(status);
    };
    for (qsizetype piece = 0; piece < pieces.size(); ++piece) {
        // Only the first piece carries the tag. Each later piece starts with the literal bytes
        // announced at the end of the piece before it.
        const QByteArray prefix = piece == 0 ? tag + ' ' : QByteArray();
        if (Status written = m_socket.write(prefix + pieces.at(piece) + "\r\n"); !written)
            return broken(written);
        // Every piece but the last ends in a literal announcement, so the server must send a
        // continuation before the next piece goes out.
        const bool awaitContinuation = piece + 1 < pieces.size();
        bool sawBye = false;
        for (;;) {
            auto response = m_reader->readResponse();
            if (!response && loggingOut && sawBye) {
                // Some servers close right after their BYE, without completing LOGOUT.
                closeConnection();
                ImapResponse done;
                done.kind = ImapResponse::Kind::Tagged;
                done.tag = tag;
                done.status = "OK";
                return done;
            }
            if (!response)
                return broken(response.status());
            if (response->kind == ImapResponse::Kind::Continuation) {
                if (awaitContinuation)
                    break;
                return broken(Status::failure(QStringLiteral("Unexpected continuation request: %1").arg(replyText(*response))));
            }
            // A foreign tag means replies no longer match commands, so the connection is dropped.
            if (response->kind == ImapResponse::Kind::Tagged) {
                if (response->tag != tag)
                    return broken(Status::failure(QStringLiteral("Unexpected tagged reply: %1 %2")
                                                      .arg(QString::fromLatin1(response->tag), replyText(*response))));
                // Also a completion in place of a continuation request: the server refused the command
                // before its literal was sent.
                return response;
            }
            // A BYE outside LOGOUT ends the session. During LOGOUT it is only noted, so that a
            // close right after it still counts as success.
            if (response->isStatus("BYE")) {
                if (!loggingOut)
                    return broken(Status::failure(QStringLiteral("Server closed the connection: %1").arg(replyText(*response))));
                sawBye = true;
            }
            // Untagged replies update the session state before the caller's handler sees them.
            noteUntagged(*response);
            if (handler)
                handler(*response);
        }
    }
    // Reached only with an empty pieces list, since the loop for the last piece can only return.
    return broken(Status::failure(QStringLiteral("Empty command.")));
}

Status ImapSession::expectOk(const QString& name, const Result<ImapResponse>& reply)
{
    if (!reply)
        return track(reply.status());
    // NO and BAD completions both fail here, with the reply's status and text in the message.
    if (!reply->isStatus("OK"))
        return track(Status::failure(QStringLiteral("%1 failed: %2").arg(name, replyText(*reply))));
    return Status::success();
}

Status ImapSession::readGreeting()
{
    auto greeting = m_reader->readResponse();
    if (!greeting) {
        closeConnection();
        return greeting.status();
    }
    // Only an untagged OK or PREAUTH opens a session; a BYE greeting or any other reply closes the
    // connection.
    if (greeting->kind != ImapResponse::Kind::Untagged || !(greeting->isStatus("OK") || greeting->isStatus("PREAUTH"))) {
        const QString text = replyText(*greeting);
        closeConnection();
        return Status::failure(QStringLiteral("Server greeting: %1").arg(text));
    }
    // A greeting may carry [CAPABILITY ...], which lets connect skip the CAPABILITY command.
    noteUntagged(*greeting);
    return Status::success();
}

Status ImapSession::refreshCapabilities()
{
    return expectOk(QStringLiteral("CAPABILITY"), execute({"CAPABILITY"}));
}

Status ImapSession::connect(const QString& host)
{
    m_lastError.clear();
    closeConnection();
    m_socket.setTimeouts(m_connectMs, m_readMs, m_exchangeMs);
    if (Status connected = m_socket.connectToHost(host, m_port, m_ssl, m_tls); !connected)
        return track(connected);
    // The reader exists only once the socket is connected, so execute fails before that.
    m_reader = std::make_unique<ImapResponseReader>(m_socket, m_limits);
    if (Status greeted = readGreeting(); !greeted)
        return track(greeted);
    // With implicit TLS (m_ssl) STARTTLS is skipped. When it is requested, the upgrade happens
    // before any login can be sent.
    if (m_startTls && !m_ssl) {
        if (Status ok = expectOk(QStringLiteral("STARTTLS"), execute({"STARTTLS"})); !ok) {
            closeConnection();
            return ok;
        }
        if (Status encrypted = m_socket.startTls(); !encrypted) {
            closeConnection();
            return track(encrypted);
        }
        // What the server said before the handshake is not to be trusted.
        m_capabilities.clear();
        if (Status caps = refreshCapabilities(); !caps)
            return caps;
    } else if (m_capabilities.isEmpty()) {
        if (Status caps = refreshCapabilities(); !caps)
            return caps;
    }
    return Status::success();
}

Status ImapSession::sendRawCommand(const QString& command)
{
    m_lastError.clear();
    const QByteArray line = command.toUtf8();
    // A line break would split the text into more than one command line.
    if (line.contains('\r') || line.contains('\n'))
        return track(Status::failure(QStringLiteral("A command may not contain a line break.")));
    const qsizetype space = line.indexOf(' ');
    // The first word names the command in error texts: "NOOP" fails as "NOOP failed: ...".
    return expectOk(QString::fromUtf8(space < 0 ? line : line.left(space)), execute({line}));
}

void ImapSession::appendAstring(QList<QByteArray>& pieces, const QByteArray& value)
{
    // A quotable value is added to the current piece. Otherwise a {n} literal is announced and the
    // value starts a new piece, so execute waits for a continuation before sending it, and later
    // text follows the value in that piece. An empty value is quotable and becomes "".
    if (isQuotable(value)) {
        QByteArray quoted = value;
        // Backslashes are doubled before quotes are escaped, so the backslashes added for quotes
        // are not doubled again.
        quoted.replace('\\', "\\\\").replace('"', "\\\"");
        pieces.last() += '"' + quoted + '"';
    } else {
        pieces.last() += '{' + QByteArray::number(value.size()) + '}';
        pieces.append(value);
    }
}

Status ImapSession::login(const QString& user, const QString& password)
{
    m_lastError.clear();
    if (Status connected = requireConnection(); !connected)
        return track(connected);
    if (hasCapability("LOGINDISABLED"))
        return track(Status::failure(QStringLiteral("The server refuses LOGIN on this connection; use TLS.")));
    QList<QByteArray> pieces{"LOGIN "};
    appendAstring(pieces, user.toUtf8());
    pieces.last() += ' ';
    appendAstring(pieces, password.toUtf8());
    const auto reply = execute(pieces);
    if (!reply)
        return track(reply.status());
    // A NO with no response code, or with either authentication code, gets one fixed text. Other
    // NO replies fall through to expectOk with the server's text.
    if (reply->isStatus("NO")) {
        const QByteArray code = reply->codeName();
        if (code.isEmpty() || code == "AUTHENTICATIONFAILED" || code == "AUTHORIZATIONFAILED")
            return track(Status::failure(kAuthenticationFailed));
    }
    if (Status ok = expectOk(QStringLiteral("LOGIN"), reply); !ok)
        return ok;
    // An OK [CAPABILITY ...] carries the new list; otherwise it is asked for again.
    if (reply->codeName() == "CAPABILITY") {
        noteCapabilities(reply->code.mid(int(sizeof("CAPABILITY")) - 1));
    } else if (Status caps = refreshCapabilities(); !caps && isConnected()) {
        // Logged in all the same; without the list the session just uses no extension.
        m_capabilities.clear();
        m_lastError.clear();
    } else if (!caps) {
        return caps;
    }
    return Status::success();
}

QByteArray ImapSession::quotedMailbox(const QString& name)
{
    // Modified UTF-7 is printable ASCII, so a quoted string always carries it.
    QByteArray wire = Utf7MailboxName::encode(name);
    wire.replace('\\', "\\\\").replace('"', "\\\"");
    return '"' + wire + '"';
}

Status ImapSession::selectMailbox(const QString& name)
{
    // A plain SELECT forgets any mailbox remembered by examineMailbox.
    m_left.reset();
    return open("SELECT", name);
}

Status ImapSession::open(const QByteArray& command, const QString& name)
{
    m_lastError.clear();
    // A SELECT or EXAMINE closes the mailbox before it without an expunge, also when it fails.
    m_selected = false;
    m_selectedName.clear();
    m_uidValidity = 0;
    m_deletedUids.clear();
    m_messageCount = 0;
    // The state is cleared before sending, so a failed command leaves nothing selected.
    // UIDVALIDITY and the message count come from untagged replies that noteUntagged handled
    // during the command.
    if (Status ok = expectOk(QString::fromLatin1(command), execute({command + ' ' + quotedMailbox(name)})); !ok)
        return ok;
    m_selected = true;
    m_selectedName = name;
    return Status::success();
}

Status ImapSession::examineMailbox(const QString& name)
{
    // Only the first EXAMINE after a SELECT saves the selection. Later ones find m_left set and
    // keep the SELECTed mailbox rather than an EXAMINEd one.
    if (m_selected && !m_left)
        m_left = Selection{m_selectedName, m_uidValidity, m_messageCount, m_deletedUids};
    return open("EXAMINE", name);
}

Status ImapSession::returnToSelected()
{
    if (!m_left)
        return track(Status::failure(QStringLiteral("No mailbox to return to.")));
    // Taken out before selectMailbox clears m_left, so nothing is left to return to whether or not
    // the check below passes.
    const Selection left = std::move(*m_left);
    if (Status selected = selectMailbox(left.name); !selected)
        return selected;
    // A new UIDVALIDITY or fewer messages than before is taken as a change. The session then
    // counts the mailbox as not selected and does not restore its marks. More messages are
    // accepted.
    if (m_uidValidity != left.uidValidity || m_messageCount < left.messageCount) {
        m_selected = false;
        return track(Status::failure(
            QStringLiteral("The folder %1 changed while another was looked into (UIDVALIDITY %2, before %3; %4 messages, "
                           "before %5).")
                .arg(left.name)
                .arg(m_uidValidity)
                .arg(left.uidValidity)
                .arg(m_messageCount)
                .arg(left.messageCount)));
    }
    // The marks stayed on the server: a SELECT does not expunge.
    m_deletedUids = left.deletedUids;
    return Status::success();
}

Status ImapSession::createMailbox(const QString& name)
{
    m_lastError.clear();
    return expectOk(QStringLiteral("CREATE"), execute({"CREATE " + quotedMailbox(name)}));
}

Result<MessageBundle> ImapSession::fetchSequenceHeaders(int first, int count)
{
    m_lastError.clear();
    if (!m_selected)
        return track(Status::failure(QStringLiteral("No mailbox selected.")));
    // first = 0, count = 10 with 5 messages gives first 1 and last min(10, 5) = 5, so "FETCH 1:5".
    // count 0 gives last = first - 1 and an empty bundle without any command.
    first = qMax(first, 1);
    const qint64 last = qMin<qint64>(qint64(first) + qMax(count, 0) - 1, m_messageCount);
    MessageBundle bundle;
    if (last < first)
        return bundle;
    std::map<int, FetchItem> items;
    const QByteArray section = "BODY[HEADER]";
    const auto collect = [&](const ImapResponse& response) {
        const auto item = parseFetch(response, section);
        if (!item || item->sequence < first || item->sequence > last)
            return;
        // One message may come in several replies; UID, flags and body are merged per sequence
        // number.
        FetchItem& known = items[item->sequence];
        known.sequence = item->sequence;
        if (item->uid)
            known.uid = item->uid;
        if (item->hasFlags) {
            known.hasFlags = true;
            known.flags = item->flags;
        }
        if (item->body)
            known.body = item->body;
        if (item->droppedBody)
            known.droppedBody = item->droppedBody;
    };
    const QByteArray command = "FETCH " + QByteArray::number(first) + ':' + QByteArray::number(last)
                               + " (UID FLAGS BODY.PEEK[HEADER])";
    // A header far beyond any real one is read past instead of held.
    if (m_reader)
        m_reader->setMaxKeptLiteral(kMaxHeaderBytes);
    const Status fetched = expectOk(QStringLiteral("FETCH"), execute({command}, collect));
    // The limit is lifted before the result is checked, so it is reset after a failure too.
    // m_reader may be gone if the command broke the connection.
    if (m_reader)
        m_reader->setMaxKeptLiteral(0);
    if (!fetched)
        return fetched;
    for (const auto& [sequence, item] : items) {
        // An oversized header is noted in m_lastError, but the call still succeeds with the other
        // messages.
        if (item.droppedBody)
            m_lastError = HeaderTooLargeText(sequence, item.droppedBody);
        // Messages without a header or a UID are left out, as are headers MailMessage cannot
        // parse.
        if (!item.body || item.uid == 0)
            continue;
        auto parsed = MailMessage::fromHeaderBytes(*item.body);
        if (!parsed)
            continue;
        MailMessage header = std::move(parsed).value();
        header.setUid(item.uid);
        header.setFlags(item.flags);
        header.setSequenceNumber(sequence);
        bundle.append(std::move(header));
    }
    return bundle;
}

bool ImapSession::getMailFlag(const MailMessage& message, const QString& flag)
{
    return message.hasFlag(flag);
}

Status ImapSession::setMailFlag(const MailMessage& message, const QString& flag, bool value)
{
    return storeFlags({message.uid()}, {flag}, value);
}

Status ImapSession::storeFlags(const std::set<quint32>& uids, const QStringList& flags, bool value)
{
    m_lastError.clear();
    // UID 0 is never accepted, so a set containing it is refused, like an empty one.
    if (uids.empty() || uids.count(0) > 0)
        return track(Status::failure(QStringLiteral("The message has no UID.")));
    static const QStringList systemFlags{QStringLiteral("Seen"), QStringLiteral("Answered"), QStringLiteral("Flagged"),
                                         QStringLiteral("Deleted"), QStringLiteral("Draft")};
    QByteArrayList wireFlags;
    for (const QString& flag : flags) {
        // System flags match with or without the backslash and in any letter case, so "seen" and
        // "\SEEN" both become \Seen. An unknown backslash flag is refused, and any other name must
        // be a keyword atom such as "$Junk".
        const QString name = flag.startsWith(QLatin1Char('\\')) ? flag.mid(1) : flag;
        QByteArray wireFlag;
        for (const QString& systemFlag : systemFlags) {
            if (name.compare(systemFlag, Qt::CaseInsensitive) == 0)
                wireFlag = "\\" + systemFlag.toLatin1();
        }
        if (wireFlag.isEmpty()) {
            if (flag.startsWith(QLatin1Char('\\')) || !isKeywordAtom(flag))
                return track(Status::failure(QStringLiteral("Invalid flag name: %1").arg(flag)));
            wireFlag = flag.toLatin1();
        }
        wireFlags << wireFlag;
    }
    const QByteArray command = "UID STORE " + sequenceSet(uids) + (value ? " +FLAGS (" : " -FLAGS (")
                               + wireFlags.join(' ') + ')';
    if (Status ok = expectOk(QStringLiteral("STORE"), execute({command})); !ok)
        return ok;
    // Only \Deleted marks are kept locally; expungeAndClose uses them for UID EXPUNGE.
    if (wireFlags.contains("\\Deleted")) {
        for (const quint32 uid : uids) {
            if (value)
                m_deletedUids.insert(uid);
            else
                m_deletedUids.erase(uid);
        }
    }
    return Status::success();
}

Status ImapSession::copy(const std::set<quint32>& uids, const QString& mailbox)
{
    m_lastError.clear();
    if (uids.empty() || uids.count(0) > 0)
        return track(Status::failure(QStringLiteral("The message has no UID.")));
    return expectOk(QStringLiteral("COPY"), execute({"UID COPY " + sequenceSet(uids) + ' ' + quotedMailbox(mailbox)}));
}

Status ImapSession::move(const std::set<quint32>& uids, const QString& mailbox)
{
    m_lastError.clear();
    if (uids.empty() || uids.count(0) > 0)
        return track(Status::failure(QStringLiteral("The message has no UID.")));
    if (!hasCapability("MOVE"))
        return track(Status::failure(QStringLiteral("The server does not offer MOVE.")));
    const Status moved =
        expectOk(QStringLiteral("MOVE"), execute({"UID MOVE " + sequenceSet(uids) + ' ' + quotedMailbox(mailbox)}));
    if (moved) {
        // Moved messages leave this mailbox, so their \Deleted marks are forgotten.
        for (const quint32 uid : uids)
            m_deletedUids.erase(uid);
    }
    return moved;
}

Result<MailMessage> ImapSession::fetchSingle(quint32 uid, bool peek)
{
    m_lastError.clear();
    if (uid == 0)
        return track(Status::failure(QStringLiteral("The message has no UID.")));
    std::optional<FetchItem> found;
    // Only a reply for the requested UID that carries the body counts; if several do, the last one
    // wins.
    const auto collect = [&](const ImapResponse& response) {
        auto item = parseFetch(response, "BODY[]");
        if (item && item->uid == uid && item->body)
            found = std::move(item);
    };
    // BODY.PEEK[] leaves \Seen unchanged, while BODY[] lets the server set it.
    const QByteArray command = "UID FETCH " + QByteArray::number(uid) + (peek ? " (UID BODY.PEEK[])" : " (UID BODY[])");
    if (Status ok = expectOk(QStringLiteral("FETCH"), execute({command}, collect)); !ok)
        return ok;
    if (!found)
        return track(Status::failure(QStringLiteral("No message with UID %1 in the mailbox.").arg(uid)));
    auto parsed = MailMessage::fromBytes(*found->body);
    if (!parsed)
        return track(parsed.status());
    MailMessage message = std::move(parsed).value();
    message.setUid(uid);
    message.setSequenceNumber(found->sequence);
    if (found->hasFlags)
        message.setFlags(found->flags);
    return message;
}

FetchedBodies ImapSession::fetchBodies(const std::set<quint32>& uids)
{
    m_lastError.clear();
    FetchedBodies fetched;
    if (uids.empty() || uids.count(0) > 0) {
        // Failures go into m_status instead of a return value, and take() reports them per
        // message.
        fetched.m_status = track(Status::failure(QStringLiteral("The message has no UID.")));
        return fetched;
    }
    const auto collect = [&](const ImapResponse& response) {
        auto item = parseFetch(response, "BODY[]");
        // Replies for UIDs not asked for are ignored; a later body for the same UID replaces an
        // earlier one.
        if (item && item->body && uids.count(item->uid) > 0)
            fetched.m_bodies[item->uid] = {item->sequence, std::move(*item->body)};
    };
    const QByteArray command = "UID FETCH " + sequenceSet(uids) + " (UID BODY.PEEK[])";
    fetched.m_status = expectOk(QStringLiteral("FETCH"), execute({command}, collect));
    return fetched;
}

Result<std::vector<ImapMessageFacts>> ImapSession::fetchFacts(const std::set<quint32>& uids, bool withMessageId)
{
    m_lastError.clear();
    if (uids.empty() || uids.count(0) > 0)
        return track(Status::failure(QStringLiteral("The message has no UID.")));
    const QByteArray section = "BODY[HEADER.FIELDS (MESSAGE-ID)]";
    std::map<quint32, FetchItem> items;
    // A message may come in several responses (a flag change in between): what each brings is kept.
    const auto collect = [&](const ImapResponse& response) {
        auto item = parseFetch(response, section);
        if (!item || uids.count(item->uid) == 0)
            return;
        FetchItem& known = items[item->uid];
        if (item->size >= 0)
            known.size = item->size;
        if (!item->internalDate.isEmpty())
            known.internalDate = item->internalDate;
        if (item->body)
            known.body = std::move(item->body);
    };
    const QByteArray command = "UID FETCH " + sequenceSet(uids) + " (UID RFC822.SIZE INTERNALDATE"
                               + (withMessageId ? " BODY.PEEK[HEADER.FIELDS (MESSAGE-ID)])" : ")");
    if (Status ok = expectOk(QStringLiteral("FETCH"), execute({command}, collect)); !ok)
        return ok;
    std::vector<ImapMessageFacts> facts;
    for (const auto& [uid, item] : items) {
        // size stays -1 and internalDate empty when the server sent neither. messageId stays empty
        // without a header that parses.
        ImapMessageFacts fact{uid, item.size, item.internalDate, {}};
        if (item.body) {
            if (const Result<MailMessage> header = MailMessage::fromHeaderBytes(*item.body))
                fact.messageId = header->messageId();
        }
        facts.push_back(std::move(fact));
    }
    return facts;
}

Result<std::set<quint32>> ImapSession::searchHeader(const QByteArray& field, const QStringList& values)
{
    m_lastError.clear();
    std::set<quint32> found;
    // Values go out in batches of kSearchValues per SEARCH command, and the UIDs found are merged
    // into one set.
    for (qsizetype first = 0; first < values.size(); first += kSearchValues) {
        const Result<std::set<quint32>> part = searchHeaderOnce(field, values.mid(first, kSearchValues));
        if (!part)
            return part;
        found.insert(part->begin(), part->end());
    }
    return found;
}

Result<std::set<quint32>> ImapSession::searchHeaderOnce(const QByteArray& field, const QStringList& values)
{
    // OR takes two keys: n values need n - 1 of them in front.
    QList<QByteArray> pieces{"UID SEARCH"};
    // Three values give "UID SEARCH OR OR HEADER f v1 HEADER f v2 HEADER f v3", which reads as
    // OR(OR(v1, v2), v3).
    for (qsizetype i = 1; i < values.size(); ++i)
        pieces.last() += " OR";
    for (const QString& value : values) {
        pieces.last() += " HEADER " + field + ' ';
        appendAstring(pieces, value.toUtf8());
    }
    std::set<quint32> found;
    const auto collect = [&found](const ImapResponse& response) {
        // Only untagged SEARCH data replies are read; non-numbers and UID 0 are skipped.
        if (!response.status.isEmpty() || response.data.isEmpty() || !response.data.at(0).isAtom("SEARCH"))
            return;
        for (qsizetype i = 1; i < response.data.size(); ++i) {
            if (const auto uid = response.data.at(i).number(); uid && *uid > 0)
                found.insert(*uid);
        }
    };
    if (Status ok = expectOk(QStringLiteral("SEARCH"), execute(pieces, collect)); !ok)
        return ok;
    return found;
}

Result<MailMessage> FetchedBodies::take(const MailMessage& header)
{
    const quint32 uid = header.uid();
    const auto it = m_bodies.find(uid);
    if (it == m_bodies.end()) {
        // When the fetch itself failed, a missing body is reported with the fetch's own error.
        if (!m_status)
            return m_status;
        return Result<MailMessage>::failure(QStringLiteral("No message with UID %1 in the mailbox.").arg(uid));
    }
    // The bytes go; the entry stays, so that arrived() still answers.
    auto parsed = MailMessage::fromBytes(std::exchange(it->second.bytes, {}), header);
    if (!parsed)
        return parsed;
    MailMessage message = std::move(parsed).value();
    message.setUid(uid);
    message.setSequenceNumber(it->second.sequence);
    return message;
}

QByteArray ImapSession::sequenceSet(const std::set<quint32>& uids)
{
    QByteArray set;
    auto it = uids.begin();
    // Runs of consecutive UIDs collapse into ranges: {1, 2, 3, 7, 9, 10} gives "1:3,7,9:10".
    while (it != uids.end()) {
        const quint32 start = *it;
        quint32 end = start;
        for (++it; it != uids.end() && *it == end + 1; ++it)
            end = *it;
        if (!set.isEmpty())
            set += ',';
        set += QByteArray::number(start);
        if (end != start)
            set += ':' + QByteArray::number(end);
    }
    return set;
}

Status ImapSession::expungeAndClose()
{
    m_lastError.clear();
    if (!m_selected)
        return track(Status::failure(QStringLiteral("No mailbox selected.")));
    Status expunged = Status::success();
    // With UIDPLUS only the UIDs this session marked are expunged, and the command is skipped when
    // there are none.
    if (hasCapability("UIDPLUS")) {
        if (!m_deletedUids.empty())
            expunged = expectOk(QStringLiteral("EXPUNGE"), execute({"UID EXPUNGE " + sequenceSet(m_deletedUids)}));
        if (!expunged)
            return expunged;
        m_deletedUids.clear();
        // CLOSE would also remove other clients' marked messages; UNSELECT leaves them.
        if (hasCapability("UNSELECT")) {
            if (Status left = expectOk(QStringLiteral("UNSELECT"), execute({"UNSELECT"})); !left)
                return left;
            // Without UNSELECT the mailbox stays selected after the expunge.
            m_selected = false;
        }
        return Status::success();
    }
    // Without UIDPLUS, EXPUNGE removes every \Deleted message in the mailbox, including those
    // marked by other clients.
    if (Status ok = expectOk(QStringLiteral("EXPUNGE"), execute({"EXPUNGE"})); !ok)
        return ok;
    m_deletedUids.clear();
    if (Status closed = expectOk(QStringLiteral("CLOSE"), execute({"CLOSE"})); !closed)
        return closed;
    m_selected = false;
    return Status::success();
}

Status ImapSession::logout()
{
    m_lastError.clear();
    // loggingOut lets execute accept a server that closes the connection after its BYE.
    const auto reply = execute({"LOGOUT"}, {}, true);
    // The connection is dropped whatever the reply; the reply is judged only afterwards.
    closeConnection();
    return expectOk(QStringLiteral("LOGOUT"), reply);
}

Status ImapSession::disconnect()
{
    m_lastError.clear();
    if (!isConnected()) {
        closeConnection();
        return Status::success();
    }
    // A refused LOGOUT still ends the connection.
    const Status loggedOut = logout();
    closeConnection();
    return loggedOut;
}
