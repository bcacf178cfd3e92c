/*
 * Loads the numbered texts of a language file into a table of 1600 slots. A load empties the
 * table, reads at most 4 MiB and decodes UTF-8 or UTF-16LE. It then splits the text on line feeds
 * and cuts long lines into pieces of 2047 characters. Each piece is parsed alone: "NNNN=text"
 * fills slot NNNN, and a text naming an address outside the allowed list becomes kInvalidUrlText.
 */
#include "base/LanguageTexts.h"

#include "base/BoundedFile.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kMaxLineCharacters = 2047;

const char* const kAddressMarkers[] = {"www.", "http://", "https://", ".com", ".net", ".org",
                                       ".ru",  ".cn",     ".ms",      ".vu",  ".it",  ".de"};

// The only web addresses a language text may name.
const char* const kAllowedAddresses[] = {
    "https://www.tavrolin.example", "http://www.tavrolin.example", "www.tavrolin.example",
    "http://www.dravik.example",    "www.dravik.example",          "https://search.example",
    "example.com",
};

bool containsAny(const QString& line, const auto& needles)
{
    for (const char* needle : needles) {
        if (line.contains(QLatin1String(needle), Qt::CaseSensitive))
            return true;
    }
    return false;
}

QString decode(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder utf16(QStringDecoder::Utf16LE);
        return utf16(bytes.mid(2));
    }
    // Without a mark: UTF-16LE shows as a zero in every second byte of ASCII text.
    if (bytes.size() >= 2 && bytes[0] != '\0' && bytes[1] == '\0') {
        QStringDecoder utf16(QStringDecoder::Utf16LE);
        return utf16(bytes);
    }
    return QString::fromUtf8(bytes);
}

// Leading optional sign and digits, like the C run time's string-to-integer.
bool readSlotNumber(const QString& line, int& slot)
{
    // Only ASCII digits count, and reading stops at the first other character, so "0042=Save"
    // gives 42. A line such as "abcd=Text" has no digits and reads as slot 0.
    int i = 0;
    bool negative = false;
    if (i < line.size() && (line[i] == '+' || line[i] == '-'))
        negative = line[i++] == '-';
    long long value = 0;
    int digits = 0;
    while (i < line.size() && line[i].isDigit() && line[i].unicode() < 128) {
        value = value * 10 + (line[i++].unicode() - '0');
        if (value > 100000)
            return false;
        ++digits;
    }
    if (digits == 0) {
        slot = 0;
        return true;
    }
    slot = static_cast<int>(negative ? -value : value);
    return true;
}

}  // namespace

LanguageTexts& languageTexts()
{
    static LanguageTexts texts;
    return texts;
}

void LanguageTexts::clear()
{
    for (QString& slot : m_slots)
        slot.clear();
}

Status LanguageTexts::LoadLanguageFile(const QString& path)
{
    clear();
    // 1600 slots of long lines in UTF-16 stay far below this; a larger file counts as damaged.
    constexpr qint64 kMaxLanguageFileBytes = 4 * 1024 * 1024;
    const Result<QByteArray> bytes = ReadBoundedFile(path, kMaxLanguageFileBytes);
    if (!bytes)
        return bytes.status();
    loadFromBytes(bytes.value());
    return Status::success();
}

// Slots outside the table count as empty, and an empty list gives false.
bool LanguageTexts::fillsAny(const std::vector<int>& wanted) const
{
    return std::any_of(wanted.begin(), wanted.end(),
                       [this](int slot) { return slot >= 0 && slot < kSlotCount && !m_slots[slot].isEmpty(); });
}

void LanguageTexts::loadFromBytes(const QByteArray& bytes)
{
    QString content = decode(bytes);
    content.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    qsizetype start = 0;
    while (start < content.size()) {
        qsizetype end = content.indexOf('\n', start);
        end = end < 0 ? content.size() : end + 1;  // the line feed belongs to the line
        // A reader with a fixed buffer sees a long line as several lines.
        for (qsizetype piece = start; piece < end; piece += kMaxLineCharacters)
            parseLine(content.mid(piece, std::min<qsizetype>(kMaxLineCharacters, end - piece)));
        start = end;
    }
}

void LanguageTexts::parseLine(QString line)
{
    // Real line feeds are dropped before escaped ones become line feeds, so a text keeps only the
    // breaks written as \n. The leading white space is cut first, so the position of the "=" is
    // counted from the first visible character.
    qsizetype first = 0;
    while (first < line.size() && line[first].isSpace())
        ++first;
    line.remove(0, first);
    line.remove('\n');
    line.replace(QLatin1String("\\n"), QLatin1String("\n"));
    line.replace(QLatin1String("\\\""), QLatin1String("\""));
    line.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    if (line.startsWith(QLatin1String("//")))
        return;
    // Exactly four characters before the first "=": "42=Text" and "00042=Text" are ignored.
    if (line.indexOf('=') != 4)
        return;
    int slot = 0;
    // A negative number such as "-001=" passes the parser and is refused here.
    if (!readSlotNumber(line, slot) || slot < 0 || slot >= kSlotCount)
        return;
    const QString text = line.mid(5);
    // An empty text leaves the slot as it was. A later line for the same slot replaces an earlier
    // one.
    if (text.isEmpty())
        return;
    m_slots[slot] = text;
    // The whole line is checked, not only the text, and one allowed address anywhere in it lets
    // every marker pass.
    if (containsAny(line, kAddressMarkers) && !containsAny(line, kAllowedAddresses))
        m_slots[slot] = kInvalidUrlText;
}

const QString& LanguageTexts::text(int slot) const
{
    if (slot < 0 || slot >= kSlotCount) {
        static const QString empty;
        std::fprintf(stderr, "tavrolin: language text %d is outside the table\n", slot);
        return empty;
    }
    return m_slots[slot];
}

void LanguageTexts::setText(int slot, const QString& text)
{
    if (slot >= 0 && slot < kSlotCount)
        m_slots[slot] = text;
}
