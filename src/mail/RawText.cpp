#include "mail/RawText.h"

namespace {

// The length of the well-formed UTF-8 sequence at i, 0 when there is none.
qsizetype utf8SequenceAt(const QByteArray& bytes, qsizetype i)
{
    const auto byte = [&bytes](qsizetype k) { return static_cast<unsigned char>(bytes.at(k)); };
    const unsigned char lead = byte(i);
    qsizetype length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (i + length > bytes.size())
        return 0;
    for (qsizetype k = 1; k < length; ++k) {
        const unsigned char next = byte(i + k);
        if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF))
            return 0;
    }
    return length;
}

}  // namespace

QString DecodeRawText(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    qsizetype runStart = 0;  // start of the UTF-8 run not yet decoded
    const auto flush = [&](qsizetype end) {
        if (end > runStart)
            text += QString::fromUtf8(bytes.constData() + runStart, end - runStart);
    };
    for (qsizetype i = 0; i < bytes.size();) {
        const unsigned char c = static_cast<unsigned char>(bytes.at(i));
        if (c != 0 && c < 0x80) {
            ++i;
            continue;
        }
        const qsizetype length = c == 0 ? 0 : utf8SequenceAt(bytes, i);
        if (length > 0) {
            i += length;
            continue;
        }
        flush(i);
        if (c != 0)
            text += QChar(c);
        runStart = ++i;
    }
    flush(bytes.size());
    return text;
}
