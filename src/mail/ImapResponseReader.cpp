/*
 * Turns the bytes of an ImapByteSource into ImapResponse values, one per readResponse call.
 * readResponse reads the first line through nextLine and sorts it into continuation, untagged or
 * tagged. Status replies go to parseStatus; data replies go to parseItems, which recurses into
 * lists and hands strings, literals and atoms to their parsers. All parsers share the line m_line
 * and the cursor m_pos. A literal swaps in the line that follows its bytes, so one response may
 * span several lines.
 */
#include "mail/ImapResponseReader.h"

#include <algorithm>

namespace {

bool isStatusWord(const QByteArray& word)
{
    return word == "OK" || word == "NO" || word == "BAD" || word == "PREAUTH" || word == "BYE";
}

bool isTagChar(char c)
{
    // Printable ASCII except space and the characters that open lists, quoted strings, literals,
    // wildcards, continuations ('+') or untagged replies ('*').
    const auto u = static_cast<unsigned char>(c);
    return u > 0x20 && u < 0x7f && c != '(' && c != ')' && c != '{' && c != '"' && c != '\\' && c != '+'
        && c != '*' && c != '%';
}

} // namespace

ImapResponseReader::ImapResponseReader(ImapByteSource& source, ImapReaderLimits limits)
    : m_source(source), m_limits(limits)
{
}

Status ImapResponseReader::malformed(const char* what) const
{
    return Status::failure(QStringLiteral("Malformed server reply (%1).").arg(QLatin1String(what)));
}

Status ImapResponseReader::nextLine()
{
    auto line = m_source.readLine(m_limits.maxLineLength);
    if (!line)
        return line.status();
    // Two bytes are counted for the stripped line end. m_total sums every line and every kept
    // literal of the current response, so a reply split over many lines is bounded as a whole;
    // readResponse resets it.
    m_total += line->size() + 2;
    if (m_total > m_limits.maxResponse)
        return Status::failure(QStringLiteral("Server reply larger than allowed."));
    m_line = std::move(line).value();
    m_pos = 0;
    return Status::success();
}

Result<ImapResponse> ImapResponseReader::readResponse()
{
    m_total = 0;
    m_items = 0;
    if (Status read = nextLine(); !read)
        return read;
    ImapResponse response;
    if (m_line.isEmpty())
        return malformed("empty line");

    if (m_line.at(0) == '+') {
        response.kind = ImapResponse::Kind::Continuation;
        response.line = m_line;
        response.text = m_line.mid(1).trimmed();
        return response;
    }

    if (m_line.startsWith("* ")) {
        response.kind = ImapResponse::Kind::Untagged;
        response.line = m_line.mid(2);
        m_pos = 2;
        const qsizetype space = m_line.indexOf(' ', m_pos);
        // The first word is upper-cased before the check, so "* ok ..." is a status reply, while
        // "* 3 EXISTS" yields "3" and goes to parseItems as the items 3 and EXISTS.
        const QByteArray word = m_line.mid(m_pos, space < 0 ? -1 : space - m_pos).toUpper();
        if (isStatusWord(word)) {
            response.status = word;
            m_pos += word.size();
            if (Status parsed = parseStatus(response); !parsed)
                return parsed;
            return response;
        }
        if (Status parsed = parseItems(response.data, 0); !parsed)
            return parsed;
        if (response.data.isEmpty())
            return malformed("untagged response without data");
        return response;
    }

    const qsizetype space = m_line.indexOf(' ');
    if (space <= 0)
        return malformed("no tag");
    for (qsizetype i = 0; i < space; ++i) {
        if (!isTagChar(m_line.at(i)))
            return malformed("bad tag");
    }
    response.kind = ImapResponse::Kind::Tagged;
    response.tag = m_line.left(space);
    response.line = m_line.mid(space + 1);
    m_pos = space + 1;
    const qsizetype wordEnd = m_line.indexOf(' ', m_pos);
    const QByteArray word = m_line.mid(m_pos, wordEnd < 0 ? -1 : wordEnd - m_pos).toUpper();
    if (word != "OK" && word != "NO" && word != "BAD")
        return malformed("tagged reply without status");
    response.status = word;
    m_pos += word.size();
    if (Status parsed = parseStatus(response); !parsed)
        return parsed;
    return response;
}

Status ImapResponseReader::parseStatus(ImapResponse& response)
{
    while (m_pos < m_line.size() && m_line.at(m_pos) == ' ')
        ++m_pos;
    // The code runs to the first ']': "OK [UIDVALIDITY 42] Ready" gives code "UIDVALIDITY 42" and
    // text "Ready".
    if (m_pos < m_line.size() && m_line.at(m_pos) == '[') {
        const qsizetype close = m_line.indexOf(']', m_pos);
        if (close < 0)
            return malformed("unterminated response code");
        response.code = m_line.mid(m_pos + 1, close - m_pos - 1);
        m_pos = close + 1;
        while (m_pos < m_line.size() && m_line.at(m_pos) == ' ')
            ++m_pos;
    }
    response.text = m_line.mid(m_pos);
    m_pos = m_line.size();
    return Status::success();
}

Status ImapResponseReader::parseItems(QList<ImapValue>& items, int depth)
{
    for (;;) {
        while (m_pos < m_line.size() && m_line.at(m_pos) == ' ')
            ++m_pos;
        // Reaching the line end inside a list is an error. A list goes on to a later line only
        // through a literal, whose parser has already swapped that line in.
        if (m_pos >= m_line.size())
            return depth == 0 ? Status::success() : malformed("unterminated list");
        const char c = m_line.at(m_pos);
        if (c == ')') {
            if (depth == 0)
                return malformed("unbalanced parenthesis");
            ++m_pos;
            return Status::success();
        }
        // Each atom, string and list counts before it is parsed, nested ones included, so even a
        // reply made only of empty lists reaches maxItems.
        if (++m_items > m_limits.maxItems)
            return Status::failure(QStringLiteral("Server reply larger than allowed."));
        if (c == '(') {
            if (depth + 1 > m_limits.maxDepth)
                return malformed("lists nested too deeply");
            ++m_pos;
            ImapValue list;
            list.type = ImapValue::Type::List;
            if (Status parsed = parseItems(list.list, depth + 1); !parsed)
                return parsed;
            items.append(std::move(list));
        } else if (c == '"') {
            auto value = parseQuoted();
            if (!value)
                return value.status();
            items.append(std::move(value).value());
        } else if (c == '{') {
            auto value = parseLiteral();
            if (!value)
                return value.status();
            items.append(std::move(value).value());
        } else {
            // Any other character starts an atom. Spaces and both parentheses were handled above,
            // so parseAtom consumes at least one character and the loop always advances.
            items.append(parseAtom());
        }
    }
}

Result<ImapValue> ImapResponseReader::parseQuoted()
{
    ImapValue value;
    value.type = ImapValue::Type::String;
    ++m_pos;
    while (m_pos < m_line.size()) {
        char c = m_line.at(m_pos++);
        if (c == '"')
            return value;
        if (c == '\\') {
            if (m_pos >= m_line.size())
                break;
            c = m_line.at(m_pos++);
        }
        value.text.append(c);
    }
    return malformed("unterminated quoted string");
}

Result<ImapValue> ImapResponseReader::parseLiteral()
{
    const qsizetype close = m_line.indexOf('}', m_pos);
    if (close < 0 || close != m_line.size() - 1)
        return malformed("literal not at the end of a line");
    qsizetype digitsEnd = close;
    // A trailing '+' marks a non-synchronizing literal, and its length is read the same way:
    // "{12+}" gives 12, while "{}" and "{+}" have no digits.
    if (digitsEnd > m_pos + 1 && m_line.at(digitsEnd - 1) == '+')
        --digitsEnd;
    if (digitsEnd == m_pos + 1)
        return malformed("literal without length");
    qint64 count = 0;
    for (qsizetype i = m_pos + 1; i < digitsEnd; ++i) {
        const char c = m_line.at(i);
        if (c < '0' || c > '9')
            return malformed("bad literal length");
        count = count * 10 + (c - '0');
        // Checking after each digit stops the loop before count exceeds ten times maxLiteral plus
        // 9, so a long run of digits cannot overflow qint64.
        if (count > m_limits.maxLiteral)
            return Status::failure(QStringLiteral("Server literal larger than allowed."));
    }
    ImapValue value;
    value.type = ImapValue::Type::String;
    // Dropped literals are read in 1 MiB pieces, so only one piece is held at a time. They leave
    // text empty, store their size in droppedBytes and are not added to m_total.
    if (m_maxKept > 0 && count > m_maxKept) {
        constexpr qint64 kPiece = 1024 * 1024;
        for (qint64 left = count; left > 0; left -= kPiece) {
            if (auto piece = m_source.readBytes(std::min(left, kPiece)); !piece)
                return piece.status();
        }
        value.droppedBytes = count;
    } else {
        // Checked before reading, so a literal that would push the response past maxResponse is
        // refused without being read.
        if (m_total + count > m_limits.maxResponse)
            return Status::failure(QStringLiteral("Server reply larger than allowed."));
        auto bytes = m_source.readBytes(count);
        if (!bytes)
            return bytes.status();
        m_total += count;
        value.text = std::move(bytes).value();
    }
    // The bytes after the literal, up to the next line end, become m_line. For "(BODY[]
    // {5}\r\nhello)\r\n" that line is ")", which closes the list.
    if (Status read = nextLine(); !read)
        return read;
    return value;
}

ImapValue ImapResponseReader::parseAtom()
{
    const qsizetype start = m_pos;
    int brackets = 0;
    while (m_pos < m_line.size()) {
        const char c = m_line.at(m_pos);
        if (brackets == 0 && (c == ' ' || c == '(' || c == ')'))
            break;
        if (c == '[')
            ++brackets;
        else if (c == ']' && brackets > 0)
            --brackets;
        ++m_pos;
    }
    ImapValue value;
    value.text = m_line.mid(start, m_pos - start);
    value.type = value.text.compare("NIL", Qt::CaseInsensitive) == 0 ? ImapValue::Type::Nil : ImapValue::Type::Atom;
    return value;
}
