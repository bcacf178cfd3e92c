/*
 * Runs a POP3 client over a MailSocket. A session opens with connect, greeting, CAPA, then USER
 * and PASS, and most public calls reopen it on demand through ensureSession. STAT gives the
 * message count. UIDL builds maps between message numbers and UIDLs, which the header, retrieval
 * and deletion calls use to translate between the two. Batches go out in one write when the server
 * announced PIPELINING, otherwise one command at a time. A broken connection clears all session
 * state in dropSession, and m_lastError keeps the latest failure text.
 */
#include "mail/Pop3Session.h"

#include "mail/HeaderLimit.h"

namespace {

// Cap passed to every readLine, both for status replies and for each line of a multi-line answer.
constexpr qsizetype kMaxLine = 4 * 1024 * 1024;
// Commands in flight at once: memory holds at most this many answers.
constexpr int kPipelineWindow = 16;

// A CR or LF would end the USER or PASS line early, and the remainder would reach the server as a
// separate command.
bool isSafeArgument(const QByteArray& value)
{
    return !value.contains('\r') && !value.contains('\n') && !value.contains('\0');
}

QString replyText(const QByteArray& line)
{
    return QString::fromUtf8(line).trimmed();
}

} // namespace

Pop3Session::~Pop3Session()
{
    // Without QUIT the server keeps every message: dropping the connection cancels pending deletions.
    dropSession();
}

void Pop3Session::setTimeouts(int connectMs, int readMs, int exchangeMs)
{
    m_connectMs = connectMs;
    m_readMs = readMs;
    m_exchangeMs = exchangeMs;
}

bool Pop3Session::isConnected() const
{
    // The socket is checked too, so a connection that is no longer open counts as not connected
    // even while the login flag is set.
    return m_loggedIn && m_socket.isOpen();
}

Status Pop3Session::track(Status status)
{
    // Only failures overwrite m_lastError. A success leaves the old text, which is why public
    // calls clear it first.
    if (!status)
        m_lastError = status.error();
    return status;
}

void Pop3Session::dropSession()
{
    m_socket.close();
    // Every per-connection fact is reset, so the next session re-reads capabilities, count and the
    // UIDL listing, and never reuses numbers from an earlier connection.
    m_loggedIn = false;
    m_pipelining = false;
    m_count = -1;
    m_uidlsLoaded = false;
    m_hasUidl = false;
    m_uidlOfNumber.clear();
    m_numberOfUidl.clear();
    m_repeatedUidls.clear();
    m_highestListed = 0;
}

Status Pop3Session::ensureSession()
{
    if (isConnected())
        return Status::success();
    dropSession();
    return openSession();
}

Status Pop3Session::connect()
{
    m_lastError.clear();
    dropSession();
    return track(openConnection());
}

Status Pop3Session::login()
{
    m_lastError.clear();
    return track(authenticate());
}

Status Pop3Session::openSession()
{
    // Refused before anything goes on the wire.
    if (Status safe = refuseUnsafeCredentials(); !safe)
        return safe;
    if (Status connected = openConnection(); !connected)
        return connected;
    return authenticate();
}

Status Pop3Session::refuseUnsafeCredentials() const
{
    if (!isSafeArgument(m_user.toUtf8()) || !isSafeArgument(m_password.toUtf8()))
        return Status::failure(QStringLiteral("Authentication failed. The user name or password contains a line break."));
    return Status::success();
}

Status Pop3Session::openConnection()
{
    m_socket.setTimeouts(m_connectMs, m_readMs, m_exchangeMs);
    if (Status connected = m_socket.connectToHost(m_host, m_port, m_ssl, m_tls); !connected)
        return connected;
    // A failed or non-+OK greeting closes the connection, so no half-open session remains.
    auto greeting = m_socket.readLine(kMaxLine);
    if (!greeting) {
        dropSession();
        return greeting.status();
    }
    if (!greeting->startsWith("+OK")) {
        dropSession();
        return Status::failure(QStringLiteral("Server greeting: %1").arg(replyText(*greeting)));
    }
    if (Status capabilities = readCapabilities(); !capabilities) {
        dropSession();
        return capabilities;
    }
    return Status::success();
}

Status Pop3Session::authenticate()
{
    // Checked again here because login() reaches this without passing through openSession.
    Status loggedIn = refuseUnsafeCredentials();
    if (loggedIn)
        loggedIn = sendCredentials();
    if (!loggedIn) {
        dropSession();
        return loggedIn;
    }
    m_loggedIn = true;
    return Status::success();
}

Status Pop3Session::readCapabilities()
{
    auto capabilities = command("CAPA");
    // A failed CAPA on a still-open socket is an -ERR reply, which is tolerated: the session goes
    // on without pipelining or UTF8.
    if (!capabilities)
        return m_socket.isOpen() ? Status::success() : capabilities.status();  // a server without CAPA
    auto listing = readMultiLine();
    if (!listing)
        return listing.status();
    bool utf8 = false;
    for (const QByteArray& entry : listing->split('\n')) {
        // Takes the first word of each capability line, uppercased, with trim removing the
        // trailing CR; for example "utf8 user" gives UTF8.
        const QByteArray name = entry.trimmed().split(' ').value(0).toUpper();
        utf8 = utf8 || name == "UTF8";
        m_pipelining = m_pipelining || name == "PIPELINING";
    }
    if (!utf8)
        return Status::success();
    // Without it a server may send a notice of its own in place of a message with raw UTF-8 headers.
    auto enabled = command("UTF8");
    return enabled || m_socket.isOpen() ? Status::success() : enabled.status();
}

Status Pop3Session::sendCredentials()
{
    const QByteArray user = m_user.toUtf8();
    const QByteArray password = m_password.toUtf8();
    const auto authFailure = [](const QString& reply) {
        // Temporary server conditions are reported as they are; everything else is a refused login.
        if (reply.contains(QLatin1String("[SYS/")) || reply.contains(QLatin1String("[IN-USE]")))
            return Status::failure(QStringLiteral("PASS: %1").arg(reply));
        return Status::failure(QStringLiteral("Authentication failed."));
    };
    if (Status written = m_socket.write("USER " + user + "\r\n"); !written)
        return written;
    auto userReply = m_socket.readLine(kMaxLine);
    if (!userReply)
        return userReply.status();
    if (!userReply->startsWith("+OK"))
        return authFailure(replyText(*userReply));
    if (Status written = m_socket.write("PASS " + password + "\r\n"); !written)
        return written;
    auto passReply = m_socket.readLine(kMaxLine);
    if (!passReply)
        return passReply.status();
    if (!passReply->startsWith("+OK"))
        return authFailure(replyText(*passReply));
    return Status::success();
}

Result<QByteArray> Pop3Session::command(const QByteArray& name, const QByteArray& arguments)
{
    QByteArray line = name;
    if (!arguments.isEmpty())
        line += ' ' + arguments;
    // A failed write drops the session. An -ERR reply, by contrast, leaves the connection usable.
    if (Status written = m_socket.write(line + "\r\n"); !written) {
        dropSession();
        return written;
    }
    return readReply(name);
}

Result<QByteArray> Pop3Session::readReply(const QByteArray& name)
{
    auto reply = m_socket.readLine(kMaxLine);
    if (!reply) {
        dropSession();
        return reply.status();
    }
    // The error reads as the command name and then the server's text, for example "RETR: -ERR no
    // such message".
    if (!reply->startsWith("+OK"))
        return Result<QByteArray>::failure(QStringLiteral("%1: %2").arg(QString::fromLatin1(name), replyText(*reply)));
    return reply;
}

std::vector<Result<QByteArray>> Pop3Session::multiLineCommands(const QByteArrayList& lines, int* answered,
                                                               qsizetype maxBytes, std::vector<qint64>* dropped)
{
    // One zero slot per command is filled up front, so each count sits at its command's index even
    // when some answers are never read.
    if (dropped)
        dropped->assign(size_t(lines.size()), 0);
    std::vector<Result<QByteArray>> replies;
    Status lost = Status::success();
    if (m_pipelining && !lines.isEmpty()) {
        // RFC 2449: the commands go out together and their answers come back in their order.
        lost = m_socket.write(lines.join("\r\n") + "\r\n");
        if (!lost)
            dropSession();
    }
    int read = 0;
    for (const QByteArray& line : lines) {
        // After a loss, each remaining command gets the loss status without touching the socket. A
        // socket closed with no recorded loss yields "Not connected.".
        if (!lost || !m_socket.isOpen()) {
            replies.push_back(lost ? Status::failure(QStringLiteral("Not connected.")) : lost);
            continue;
        }
        const QByteArray name = line.left(line.indexOf(' '));
        // Pipelined commands are already written, so only their replies are read; otherwise each
        // one is written and answered in turn. The name is the text before the first space, and
        // the arguments are the rest.
        auto reply = m_pipelining ? readReply(name) : command(name, line.mid(name.size() + 1));
        if (reply)
            reply = readMultiLine(maxBytes, dropped ? &(*dropped)[replies.size()] : nullptr);
        // An -ERR still counts as answered. Only a failure that closed the socket stops the count,
        // so answered is the number of replies read in order before the loss.
        if (!reply && !m_socket.isOpen())
            lost = reply.status();
        else
            ++read;
        replies.push_back(std::move(reply));
    }
    if (answered)
        *answered = read;
    return replies;
}

Status Pop3Session::singleLineCommands(const QByteArrayList& lines)
{
    // Works in windows of kPipelineWindow, so for example 40 DELE lines go out as 16, 16 and 8.
    for (qsizetype first = 0; first < lines.size(); first += kPipelineWindow) {
        const QByteArrayList window = lines.mid(first, kPipelineWindow);
        // RFC 2449: the commands go out together and their answers come back in their order.
        if (m_pipelining) {
            if (Status sent = m_socket.write(window.join("\r\n") + "\r\n"); !sent) {
                dropSession();
                return sent;
            }
        }
        Status failed = Status::success();
        for (const QByteArray& line : window) {
            const QByteArray name = line.left(line.indexOf(' '));
            const auto reply = m_pipelining ? readReply(name) : command(name, line.mid(name.size() + 1));
            // A closed socket ends the batch at once. Only the first -ERR is kept. Without
            // pipelining it ends the batch there; with pipelining the rest of the window is still
            // read so the replies stay in step, and the batch stops after that window.
            if (!reply && !m_socket.isOpen())
                return reply.status();
            if (!reply && failed)
                failed = reply.status();
            if (!reply && !m_pipelining)
                return failed;
        }
        if (!failed)
            return failed;
    }
    return Status::success();
}

Result<QByteArray> Pop3Session::readMultiLine(qsizetype maxBytes, qint64* dropped)
{
    QByteArray data;
    qint64 droppedBytes = 0;
    for (;;) {
        auto line = m_socket.readLine(kMaxLine);
        if (!line) {
            dropSession();
            return line.status();
        }
        // A lone dot ends the answer. After any drop an empty array comes back, and the caller
        // tells that case apart by the dropped count.
        if (*line == ".") {
            if (dropped)
                *dropped = droppedBytes;
            return droppedBytes > 0 ? QByteArray() : data;
        }
        // Dot-stuffing: a leading dot was doubled by the server.
        const qsizetype skip = line->startsWith('.') ? 1 : 0;
        // The +2 counts the CRLF added to each kept line. With maxBytes 10, 6 bytes kept and a
        // 5-byte line, 6+5+2 = 13 > 10, so 13 bytes are counted as dropped and the rest are read
        // and counted but not kept. Without a counter the session is dropped, because unread lines
        // remain.
        if (droppedBytes > 0 || data.size() + line->size() + 2 > maxBytes) {
            if (!dropped) {
                dropSession();
                return Result<QByteArray>::failure(QStringLiteral("Message larger than allowed."));
            }
            droppedBytes += data.size() + line->size() + 2;
            data = QByteArray();
            continue;
        }
        data.append(line->constData() + skip, line->size() - skip);
        data.append("\r\n");
    }
}

Status Pop3Session::loadUidls()
{
    // The listing is fetched once per connection, and dropSession resets the flag.
    if (m_uidlsLoaded)
        return Status::success();
    auto reply = command("UIDL");
    if (!reply) {
        if (!m_socket.isOpen())
            return reply.status();
        // A server without UIDL: messages are known by number only.
        m_hasUidl = false;
        m_uidlsLoaded = true;
        return Status::success();
    }
    auto listing = readMultiLine();
    if (!listing)
        return listing.status();
    for (const QByteArray& entry : listing->split('\n')) {
        const QList<QByteArray> fields = entry.trimmed().split(' ');
        if (fields.size() != 2)
            continue;
        bool ok = false;
        const int number = fields.at(0).toInt(&ok);
        if (!ok || number < 1)
            continue;
        const QString uidl = QString::fromLatin1(fields.at(1));
        // m_uidlOfNumber keeps every pair. m_numberOfUidl keeps only UIDLs listed once: a second
        // occurrence removes the entry and marks the UIDL as repeated, so neither message can be
        // found by that UIDL.
        m_uidlOfNumber.insert(number, uidl);
        m_highestListed = qMax(m_highestListed, number);
        if (m_repeatedUidls.contains(uidl))
            continue;
        if (m_numberOfUidl.contains(uidl)) {
            m_numberOfUidl.remove(uidl);
            m_repeatedUidls.insert(uidl);
            continue;
        }
        m_numberOfUidl.insert(uidl, number);
    }
    m_hasUidl = true;
    m_uidlsLoaded = true;
    return Status::success();
}

Result<int> Pop3Session::checkMail()
{
    m_lastError.clear();
    if (Status session = ensureSession(); !session)
        return track(Result<int>(session));
    auto reply = command("STAT");
    if (!reply)
        return track(Result<int>(reply.status()));
    const QList<QByteArray> fields = reply->split(' ');
    bool ok = false;
    // The count is the second word of the reply, so "+OK 5 1200" gives 5.
    const int count = fields.size() >= 2 ? fields.at(1).toInt(&ok) : -1;
    if (!ok || count < 0)
        return track(Result<int>::failure(QStringLiteral("STAT: %1").arg(replyText(*reply))));
    // A count beyond the list would ask for messages that are not there, one failed TOP at a time.
    if (Status uidls = loadUidls(); !uidls)
        return track(Result<int>(uidls));
    // With a listing, STAT 7 and listed numbers up to 5 give 5.
    m_count = m_hasUidl ? qMin(count, m_highestListed) : count;
    return m_count;
}

Result<MessageBundle> Pop3Session::getHeaders(int first, int last)
{
    // A missing count or a dropped session goes through checkMail, which reconnects and logs in
    // when needed.
    if (m_count < 0 || !isConnected()) {
        auto count = checkMail();
        if (!count)
            return count.status();
    }
    m_lastError.clear();
    if (Status uidls = loadUidls(); !uidls)
        return track(Result<MessageBundle>(uidls));
    // Indexes are 0-based and clipped to the count. With 20 messages, first -3 and last 100 read 0
    // to 19, and an empty mailbox reads nothing.
    first = qMax(first, 0);
    last = qMin(last, m_count - 1);
    MessageBundle bundle;
    for (int from = first; from <= last; from += kPipelineWindow) {
        // Index i maps to POP3 number i+1, and "TOP n 2" asks for the header plus two body lines.
        const int to = qMin(last, from + kPipelineWindow - 1);
        QByteArrayList lines;
        for (int number = from + 1; number <= to + 1; ++number)
            lines << "TOP " + QByteArray::number(number) + " 2";
        // A header past its bound is read past, so the replies after it stay in step.
        std::vector<qint64> dropped;
        std::vector<Result<QByteArray>> replies = multiLineCommands(lines, nullptr, kMaxHeaderBytes, &dropped);
        for (int number = from + 1; number <= to + 1; ++number) {
            const size_t place = size_t(number - from - 1);
            Result<QByteArray>& bytes = replies[place];
            if (!bytes) {
                if (!m_socket.isOpen())
                    return track(Result<MessageBundle>(bytes.status()));
                // The server refuses this one message; the others are still worth having.
                m_lastError = bytes.error();
                continue;
            }
            if (dropped[place] > 0) {
                m_lastError = HeaderTooLargeText(number, dropped[place]);
                continue;
            }
            auto message = MailMessage::fromHeaderBytes(*bytes);
            if (!message) {
                m_lastError = message.error();
                continue;
            }
            MailMessage header = std::move(message).value();
            // The UIDL comes from the full listing, so a repeated UIDL is still set. It is empty
            // when the server has none.
            header.setUidl(m_uidlOfNumber.value(number));
            header.setSequenceNumber(number);
            bundle.append(std::move(header));
        }
    }
    return bundle;
}

Result<int> Pop3Session::messageNumberOf(const MailMessage& header) const
{
    // A header carrying a UIDL is found only through the UIDL map, so a gone or repeated UIDL
    // fails here.
    if (m_hasUidl && !header.uidl().isEmpty()) {
        const auto it = m_numberOfUidl.constFind(header.uidl());
        if (it == m_numberOfUidl.constEnd())
            return Result<int>::failure(QStringLiteral("No message with UIDL %1 on the server.").arg(header.uidl()));
        return it.value();
    }
    // The sequence number is used only on a server without UIDL. A header lacking a UIDL on a
    // server that has them fails.
    if (!m_hasUidl && header.sequenceNumber() >= 1 && header.sequenceNumber() <= m_count)
        return header.sequenceNumber();
    return Result<int>::failure(QStringLiteral("The message is not known to this session."));
}

Result<MailMessage> Pop3Session::getFullEmail(const MailMessage& header, bool peek)
{
    m_lastError.clear();
    if (Status session = ensureSession(); !session)
        return track(Result<MailMessage>(session));
    if (m_count < 0) {
        auto count = checkMail();
        if (!count)
            return count.status();
    }
    if (Status uidls = loadUidls(); !uidls)
        return track(Result<MailMessage>(uidls));
    auto number = messageNumberOf(header);
    if (!number)
        return track(Result<MailMessage>(number.status()));
    // TOP with the largest int as line count returns the whole message, as RETR does.
    auto reply = peek ? command("TOP", QByteArray::number(*number) + " 2147483647")
                      : command("RETR", QByteArray::number(*number));
    if (!reply)
        return track(Result<MailMessage>(reply.status()));
    auto bytes = readMultiLine();
    if (!bytes)
        return track(Result<MailMessage>(bytes.status()));
    auto message = MailMessage::fromBytes(*bytes);
    if (!message)
        return track(std::move(message));
    MailMessage full = std::move(message).value();
    full.setUidl(m_uidlOfNumber.value(*number));
    full.setSequenceNumber(*number);
    return full;
}

std::vector<Result<MailMessage>> Pop3Session::getFullEmails(const std::vector<const MailMessage*>& headers,
                                                             int* answered)
{
    m_lastError.clear();
    // Setup failures do not return early. Each header then receives that failure, and no command
    // is sent.
    Status ready = ensureSession();
    if (ready && m_count < 0)
        ready = checkMail().status();
    if (ready)
        ready = loadUidls();
    std::vector<Result<MailMessage>> messages;
    QByteArrayList lines;
    std::vector<int> numbers;
    for (const MailMessage* header : headers) {
        Result<int> number = ready ? messageNumberOf(*header) : Result<int>(ready);
        messages.push_back(number.status());
        // A 0 marks a header that got no command. Its stored status stays, and no reply is
        // consumed for it.
        numbers.push_back(number.valueOr(0));
        if (number)
            lines << "RETR " + QByteArray::number(*number);
    }
    int read = 0;
    std::vector<Result<QByteArray>> replies = multiLineCommands(lines, &read);
    size_t reply = 0;
    for (size_t i = 0; i < headers.size(); ++i) {
        if (numbers[i] == 0)
            continue;  // its error is known without the server
        // Records the index of the first header whose reply went unread after a lost connection.
        // With three commands and two replies read, this is the third commanded header.
        if (answered && reply == size_t(read))
            *answered = int(i);
        Result<QByteArray>& bytes = replies[reply++];
        if (!bytes) {
            messages[i] = track(Result<MailMessage>(bytes.status()));
            continue;
        }
        // The bytes are parsed together with the header they were asked for, and a parse failure
        // fills this header's slot.
        auto message = track(MailMessage::fromBytes(*bytes, *headers[i]));
        if (message) {
            message.value().setUidl(m_uidlOfNumber.value(numbers[i]));
            message.value().setSequenceNumber(numbers[i]);
        }
        messages[i] = std::move(message);
    }
    // When every reply was read, all headers count as answered, or none if setup failed.
    if (answered && reply == size_t(read))
        *answered = ready ? int(headers.size()) : 0;
    return messages;
}

Status Pop3Session::deleteMultiple(const QStringList& uidls)
{
    if (m_count < 0 || !isConnected()) {
        auto count = checkMail();
        if (!count)
            return count.status();
    }
    m_lastError.clear();
    if (Status loaded = loadUidls(); !loaded)
        return track(loaded);
    if (!m_hasUidl)
        return track(Status::failure(QStringLiteral("The server does not support UIDL; no message was deleted.")));
    int missing = 0;
    QByteArrayList lines;
    for (const QString& uidl : uidls) {
        const auto it = m_numberOfUidl.constFind(uidl);
        // A UIDL not in the map, including a repeated one, is counted as missing and gets no DELE.
        if (it == m_numberOfUidl.constEnd())
            ++missing;
        else
            lines << "DELE " + QByteArray::number(it.value());
    }
    // Found messages are marked for deletion even when some are missing; POP3 applies the marks
    // only at QUIT.
    if (Status deleted = singleLineCommands(lines); !deleted)
        return track(deleted);
    if (missing > 0)
        return track(Status::failure(QStringLiteral("%1 message(s) to delete were not found on the server.").arg(missing)));
    return Status::success();
}

Status Pop3Session::endSession()
{
    m_lastError.clear();
    if (!m_socket.isOpen()) {
        dropSession();
        return Status::success();
    }
    auto reply = command("QUIT");
    // The session is dropped whatever QUIT answered, and the reply's status is returned.
    dropSession();
    return track(reply.status());
}

Status Pop3Session::verifyLogin()
{
    m_lastError.clear();
    // Always logs in on a fresh session and quits, leaving no session open.
    dropSession();
    if (Status opened = openSession(); !opened)
        return track(opened);
    return endSession();
}
