#include "mail/Utf8Validation.h"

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

}  // namespace

bool IsValidUtf8(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* const end = p + bytes.size();
    while (p < end) {
        while (end - p >= 8 && plainAsciiWord(p))
            p += 8;
        if (p == end)
            break;
        const unsigned char lead = *p;
        if (lead < 0x80) {
            if (lead == 0)
                return false;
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
            return false;
        }
        if (end - p < length || p[1] < low || p[1] > high)
            return false;
        for (int k = 2; k < length; ++k) {
            if (!continuation(p[k]))
                return false;
        }
        p += length;
    }
    return true;
}
