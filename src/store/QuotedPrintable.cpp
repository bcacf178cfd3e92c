/*
 * Encodes arbitrary bytes as quoted-printable and decodes them back, both using one test of which
 * bytes stand as themselves. The encoder counts the characters of the current line and puts a soft
 * break before any token that would take the line past 75, so a line with its closing "=" never
 * exceeds 76. The decoder drops soft breaks, turns each escape back into its byte and fails on any
 * other character that is neither literal nor CR or LF.
 */
#include "store/QuotedPrintable.h"

namespace {

constexpr int kMaxLine = 76;
constexpr char kHex[] = "0123456789ABCDEF";

bool isLiteral(unsigned char c)
{
    return (c >= 33 && c <= 126 && c != '=') || c == ' ' || c == '\t';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

}  // namespace

QByteArray QuotedPrintableEncode(const QByteArray& bytes)
{
    QByteArray out;
    out.reserve(bytes.size() * 3);
    int lineLength = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        const bool last = i + 1 == bytes.size();
        // A blank at the very end would be lost by readers that strip trailing white space.
        const bool literal = isLiteral(c) && !((c == ' ' || c == '\t') && last);
        const int tokenLength = literal ? 1 : 3;
        // Example: at 74 an escape would reach 77, so the break comes first and the escape starts
        // the new line.
        if (lineLength + tokenLength > kMaxLine - 1) {
            out.append("=\r\n");
            lineLength = 0;
        }
        if (literal) {
            out.append(static_cast<char>(c));
        } else {
            out.append('=');
            // Byte 0xE9: 0xE9 >> 4 is 14 and 0xE9 & 0x0F is 9, giving "=E9".
            out.append(kHex[c >> 4]);
            out.append(kHex[c & 0x0F]);
        }
        lineLength += tokenLength;
    }
    return out;
}

bool QuotedPrintableDecode(const QByteArray& text, QByteArray& bytes)
{
    bytes.clear();
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '=') {
            if (i + 2 < text.size() && text[i + 1] == '\r' && text[i + 2] == '\n') {
                i += 2;
                continue;
            }
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                i += 1;
                continue;
            }
            if (i + 2 >= text.size())
                return false;
            // Lower-case hex is accepted too: "=3d" gives 0x3D.
            const int hi = hexValue(text[i + 1]);
            const int lo = hexValue(text[i + 2]);
            if (hi < 0 || lo < 0)
                return false;
            bytes.append(static_cast<char>((hi << 4) | lo));
            i += 2;
            continue;
        }
        const auto u = static_cast<unsigned char>(c);
        if (!isLiteral(u) && c != '\r' && c != '\n')
            return false;
        bytes.append(c);
    }
    return true;
}
