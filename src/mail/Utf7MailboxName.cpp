/*
 * Converts mailbox names to and from IMAP's modified UTF-7. encode copies printable ASCII as it is
 * and collects every other UTF-16 unit into a run, which appendShifted writes as modified base64
 * between "&" and "-". decode reverses this and refuses bytes outside printable ASCII, runs
 * without a closing "-", bad padding and unpaired surrogates.
 */
#include "mail/Utf7MailboxName.h"

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+,";

bool isDirect(char16_t unit)
{
    return unit >= 0x20 && unit <= 0x7e;
}

int alphabetIndex(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == ',')
        return 63;
    return -1;
}

// Each unit puts sixteen bits in and each character takes six out, so at most five bits carry
// over, and masking them keeps the accumulator within 21 bits. Example: "ä" (U+00E4) gives 'A',
// then 'O', then its last four bits padded with zeros as 'Q', so the run is "&AOQ-".
void appendShifted(QByteArray& out, const std::u16string& units)
{
    out.append('&');
    quint32 bits = 0;
    int bitCount = 0;
    for (char16_t unit : units) {
        bits = (bits << 16) | unit;
        bitCount += 16;
        while (bitCount >= 6) {
            bitCount -= 6;
            out.append(kAlphabet[(bits >> bitCount) & 0x3f]);
        }
        bits &= (1u << bitCount) - 1;
    }
    if (bitCount > 0)
        out.append(kAlphabet[(bits << (6 - bitCount)) & 0x3f]);
    out.append('-');
}

} // namespace

QByteArray Utf7MailboxName::encode(const QString& name)
{
    QByteArray out;
    std::u16string pending;
    for (QChar ch : name) {
        const char16_t unit = ch.unicode();
        if (isDirect(unit)) {
            if (!pending.empty()) {
                appendShifted(out, pending);
                pending.clear();
            }
            // "&" is printable but opens a shifted run, so it is written as the empty run "&-".
            out.append(unit == u'&' ? QByteArray("&-") : QByteArray(1, char(unit)));
        } else {
            pending.push_back(unit);
        }
    }
    if (!pending.empty())
        appendShifted(out, pending);
    return out;
}

Result<QString> Utf7MailboxName::decode(const QByteArray& wire)
{
    const auto invalid = [] { return Result<QString>::failure(QStringLiteral("Invalid mailbox name encoding.")); };
    QString out;
    qsizetype i = 0;
    while (i < wire.size()) {
        const char c = wire.at(i);
        if (!isDirect(static_cast<unsigned char>(c)))
            return invalid();
        if (c != '&') {
            out.append(QLatin1Char(c));
            ++i;
            continue;
        }
        const qsizetype end = wire.indexOf('-', i + 1);
        if (end < 0)
            return invalid();
        // "&-" is the escaped "&" itself, not an empty run.
        if (end == i + 1) {
            out.append(QLatin1Char('&'));
            i = end + 1;
            continue;
        }
        quint32 bits = 0;
        int bitCount = 0;
        for (qsizetype k = i + 1; k < end; ++k) {
            const int value = alphabetIndex(wire.at(k));
            if (value < 0)
                return invalid();
            bits = (bits << 6) | quint32(value);
            bitCount += 6;
            // Each full 16 bits make one UTF-16 unit. For "&AOQ-", 18 bits collect after three
            // characters: the top 16 give U+00E4 and two zero bits remain as padding.
            if (bitCount >= 16) {
                bitCount -= 16;
                out.append(QChar(char16_t((bits >> bitCount) & 0xffff)));
                bits &= (1u << bitCount) - 1;
            }
        }
        // Left-over bits must be padding only.
        if (bitCount >= 6 || bits != 0)
            return invalid();
        i = end + 1;
    }
    // Unpaired surrogates mean a broken name.
    for (qsizetype k = 0; k < out.size(); ++k) {
        const QChar ch = out.at(k);
        if (ch.isHighSurrogate()) {
            if (k + 1 >= out.size() || !out.at(k + 1).isLowSurrogate())
                return invalid();
            ++k;
        } else if (ch.isLowSurrogate()) {
            return invalid();
        }
    }
    return out;
}
