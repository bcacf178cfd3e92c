/*
 * Stores text in a long-binary column as UTF-16LE code units and reads it back, trimming the same
 * white space both ways. A text that is empty after trimming is written as the marker, and one
 * blank is appended on writing. Reading trims that blank off again and maps the marker back to the
 * empty text.
 */
#include "store/StoredText.h"

namespace {

// The C library's wide-character space class (glibc, UTF-8 locale): no-break spaces are not spaces.
bool isStoredSpace(char16_t c)
{
    if ((c >= 0x09 && c <= 0x0D) || c == 0x20)
        return true;
    // Every unit below U+1680 other than those above is not a space, U+00A0 included; U+2007 falls
    // outside the ranges below.
    if (c < 0x1680)
        return false;
    return c == 0x1680 || (c >= 0x2000 && c <= 0x2006) || (c >= 0x2008 && c <= 0x200A) || c == 0x2028
        || c == 0x2029 || c == 0x205F || c == 0x3000;
}

}  // namespace

QString TrimStoredWhitespace(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isStoredSpace(text[begin].unicode()))
        ++begin;
    while (end > begin && isStoredSpace(text[end - 1].unicode()))
        --end;
    return text.mid(begin, end - begin);
}

void StoreTextInBinary(const QString& text, QByteArray& bytes)
{
    QString body = TrimStoredWhitespace(text);
    if (body.isEmpty())
        body = QString::fromUtf16(kStoredEmptyMarker);
    body.append(QLatin1Char(' '));
    // Two bytes per unit, low byte first: "Hi" is stored as "Hi " in 6 bytes, H 0 i 0 blank 0.
    bytes.resize(body.size() * 2);
    char* out = bytes.data();
    for (qsizetype i = 0; i < body.size(); ++i) {
        const char16_t unit = body[i].unicode();
        out[2 * i] = static_cast<char>(unit & 0xFF);
        out[2 * i + 1] = static_cast<char>(unit >> 8);
    }
}

QByteArray StoreTextInBinary(const QString& text)
{
    QByteArray bytes;
    StoreTextInBinary(text, bytes);
    return bytes;
}

QString LoadTextFromBinary(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return QString();
    const qsizetype units = bytes.size() / 2;
    QString text(units, Qt::Uninitialized);
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.constData());
    for (qsizetype i = 0; i < units; ++i)
        text[i] = QChar(static_cast<char16_t>(in[2 * i] | (in[2 * i + 1] << 8)));
    text = TrimStoredWhitespace(text);
    if (text == QString::fromUtf16(kStoredEmptyMarker))
        return QString();
    return text;
}
