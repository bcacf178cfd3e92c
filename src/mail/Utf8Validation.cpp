#include "mail/Utf8Validation.h"

#include <algorithm>

#include <cstdint>
#include <cstring>

namespace {

constexpr uint64_t kHighBits = 0x8080808080808080ULL;
constexpr uint64_t kLowBits = 0x0101010101010101ULL;

// Whether eight bytes are ASCII other than NUL.
bool plainAsciiWord(const unsigned char* p)
{
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    // A byte is zero exactly where (byte - 1) & ~byte has its high bit.
    return ((word | ((word - kLowBits) & ~word)) & kHighBits) == 0;
}

bool continuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The offset of the first byte from which the bytes are no well-formed UTF-8 without a NUL; their size
// when they all are.
qsizetype firstInvalidUtf8(QByteArrayView bytes, qsizetype from)
{
    const auto* const begin = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* p = begin + from;
    const unsigned char* const end = begin + bytes.size();
    const auto invalid = [&] { return qsizetype(p - begin); };
    while (p < end) {
        while (end - p >= 8 && plainAsciiWord(p))
            p += 8;
        if (p == end)
            break;
        const unsigned char lead = *p;
        if (lead < 0x80) {
            if (lead == 0)
                return invalid();
            ++p;
            continue;
        }
        // The second byte's range rules out overlong forms, surrogates and code points above U+10FFFF.
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        int length = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            return invalid();
        }
        if (end - p < length || p[1] < low || p[1] > high)
            return invalid();
        for (int k = 2; k < length; ++k) {
            if (!continuation(p[k]))
                return invalid();
        }
        p += length;
    }
    return bytes.size();
}

qsizetype highBytes(QByteArrayView bytes)
{
    return std::count_if(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

}  // namespace

bool IsValidUtf8(QByteArrayView bytes)
{
    return firstInvalidUtf8(bytes, 0) == bytes.size();
}

std::optional<QList<qsizetype>> NulsInUtf8(QByteArrayView bytes)
{
    QList<qsizetype> positions;
    qsizetype standIns = 0;
    for (qsizetype at = firstInvalidUtf8(bytes, 0); at < bytes.size(); at = firstInvalidUtf8(bytes, at + 1)) {
        if (static_cast<unsigned char>(bytes[at]) == 0x80)
            ++standIns;
        else if (bytes[at] != '\0')
            return std::nullopt;
        positions.append(at);
    }
    // In ASCII text a lone 0x80 is more likely a Windows-1252 euro sign than a NUL: it counts as the
    // stand-in only where a character of more than one byte shows that the text is UTF-8.
    if (standIns > 0 && standIns == highBytes(bytes))
        return std::nullopt;
    return positions;
}

QByteArray WithoutPositions(QByteArrayView bytes, const QList<qsizetype>& positions)
{
    QByteArray out;
    out.reserve(bytes.size() - positions.size());
    qsizetype copied = 0;
    for (const qsizetype at : positions) {
        out.append(bytes.sliced(copied, at - copied));
        copied = at + 1;
    }
    out.append(bytes.sliced(copied));
    return out;
}
