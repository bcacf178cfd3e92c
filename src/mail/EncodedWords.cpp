/*
 * Rewrites a header value so that each run of adjacent encoded words becomes one word. wordAt
 * parses and checks a word at a position, adjacentWord extends a run across linear white space,
 * and JoinedWord gathers the run's bytes into one word. JoinAdjacentEncodedWords copies the value
 * with every run of two or more words replaced; EncodedWord holds views into that value.
 */
#include "mail/EncodedWords.h"

#include <QByteArrayView>

#include <optional>
#include <string_view>

namespace {

struct EncodedWord
{
    std::string_view charset;
    char encoding;  // 'B' or 'Q'
    std::string_view text;
    size_t end;  // just past the closing "?="
};

bool isLinearWhiteSpace(char c)
{
    // CR and LF count, so words on folded header lines join too.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool isBase64Digit(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// Base64 that decodes to whole bytes on its own, padded or not.
bool wellFormedB(std::string_view text)
{
    size_t digits = text.size();
    // At most two trailing "=" are padding: "QQ==" passes, "QQ=" fails as padded but not a
    // multiple of four long, and five digits leave one over, which forms no byte.
    while (digits > 0 && text.size() - digits < 2 && text[digits - 1] == '=')
        --digits;
    if (digits == 0 || digits % 4 == 1 || (digits < text.size() && text.size() % 4 != 0))
        return false;
    for (size_t i = 0; i < digits; ++i) {
        if (!isBase64Digit(text[i]))
            return false;
    }
    return true;
}

// Q text whose every "=" is followed by its two hex digits, so that it ends on a whole byte.
bool wellFormedQ(std::string_view text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c <= ' ' || c >= 0x7f)
            return false;
        if (c == '=') {
            // "a=C3" passes; "a=C" or a trailing "=" fails, since an escape cut short would leave
            // part of a byte to the next word.
            if (i + 2 >= text.size() || !isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2]))
                return false;
            i += 2;
        }
    }
    return true;
}

// The encoded word "=?charset?encoding?text?=" that begins at pos.
std::optional<EncodedWord> wordAt(std::string_view value, size_t pos)
{
    if (value.substr(pos, 2) != "=?")
        return std::nullopt;
    const size_t charsetEnd = value.find('?', pos + 2);
    if (charsetEnd == std::string_view::npos || charsetEnd == pos + 2 || charsetEnd + 2 >= value.size()
        || value[charsetEnd + 2] != '?')
        return std::nullopt;
    const std::string_view charset = value.substr(pos + 2, charsetEnd - pos - 2);
    for (const char c : charset) {
        if (c <= ' ' || c >= 0x7f)
            return std::nullopt;
    }
    // Clearing bit 0x20 maps "b" and "q" to "B" and "Q"; any other encoding character is rejected
    // below.
    const char encoding = static_cast<char>(value[charsetEnd + 1] & ~0x20);  // upper case
    const size_t textBegin = charsetEnd + 3;
    // The text ends at the next "?", which must be followed by "=": "=?UTF-8?Q?a=C3?=" gives
    // charset "UTF-8", encoding Q and text "a=C3".
    const size_t textEnd = value.find('?', textBegin);
    if (textEnd == std::string_view::npos || textEnd + 1 >= value.size() || value[textEnd + 1] != '=')
        return std::nullopt;
    const std::string_view text = value.substr(textBegin, textEnd - textBegin);
    if (!(encoding == 'B' ? wellFormedB(text) : encoding == 'Q' && wellFormedQ(text)))
        return std::nullopt;
    return EncodedWord{charset, encoding, text, textEnd + 2};
}

bool sameCharset(std::string_view a, std::string_view b)
{
    return QByteArrayView(a.data(), qsizetype(a.size())).compare(QByteArrayView(b.data(), qsizetype(b.size())),
                                                                 Qt::CaseInsensitive)
           == 0;
}

// The word after the linear white space that follows `word`, when it has word's charset and encoding.
std::optional<EncodedWord> adjacentWord(std::string_view value, const EncodedWord& word)
{
    size_t next = word.end;
    while (next < value.size() && isLinearWhiteSpace(value[next]))
        ++next;
    // Words that touch are not joined: at least one white-space character must lie between them.
    if (next == word.end)
        return std::nullopt;
    std::optional<EncodedWord> following = wordAt(value, next);
    if (!following || following->encoding != word.encoding || !sameCharset(following->charset, word.charset))
        return std::nullopt;
    return following;
}

QByteArray bytesOf(std::string_view text)
{
    return QByteArray(text.data(), qsizetype(text.size()));
}

// One word for a run: Q texts are joined as they are (each ends on a whole byte), B words by their bytes.
class JoinedWord
{
public:
    // m_first refers to the caller's word, which must outlive this object; the joined word takes
    // its charset and encoding.
    explicit JoinedWord(const EncodedWord& first) : m_first(first) { add(first); }

    void add(const EncodedWord& word)
    {
        // Each B word is decoded on its own, so padding inside a run does no harm; text() encodes
        // the whole run of bytes once.
        m_text += m_first.encoding == 'B' ? QByteArray::fromBase64(bytesOf(word.text)) : bytesOf(word.text);
        ++m_words;
    }

    int words() const { return m_words; }

    QByteArray text() const
    {
        return "=?" + bytesOf(m_first.charset) + '?' + m_first.encoding + '?'
               + (m_first.encoding == 'B' ? m_text.toBase64() : m_text) + "?=";
    }

private:
    const EncodedWord& m_first;
    QByteArray m_text;
    int m_words = 0;
};

}  // namespace

QByteArray JoinAdjacentEncodedWords(const char* value)
{
    const std::string_view text(value ? value : "");
    if (text.find("?=") == std::string_view::npos)
        return QByteArray();
    QByteArray joined;
    size_t copied = 0;
    for (size_t pos = text.find("=?"); pos != std::string_view::npos; pos = text.find("=?", pos)) {
        const std::optional<EncodedWord> first = wordAt(text, pos);
        if (!first) {
            // A malformed "=?" is stepped over and the search goes on.
            pos += 2;
            continue;
        }
        JoinedWord word(*first);
        size_t end = first->end;
        for (EncodedWord last = *first; const std::optional<EncodedWord> next = adjacentWord(text, last);) {
            word.add(*next);
            last = *next;
            end = next->end;
        }
        // A lone word stays in place, to be copied with the next gap or the tail. A run writes the
        // text since the last copy and then the joined word, dropping the white space between its
        // words: "=?UTF-8?Q?a=C3?= =?utf-8?q?=A9?=" becomes "=?UTF-8?Q?a=C3=A9?=".
        if (word.words() > 1) {
            joined += bytesOf(text.substr(copied, pos - copied)) + word.text();
            copied = end;
        }
        pos = end;
    }
    // Still null when no run of two or more words was written.
    if (joined.isNull())
        return QByteArray();
    return joined + bytesOf(text.substr(copied));
}
