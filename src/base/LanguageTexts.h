#pragma once

#include "base/Result.h"

#include <QString>

#include <array>
#include <vector>

// The numbered user-interface texts (slots 0 to 1599) loaded from a language file.
class LanguageTexts
{
public:
    static constexpr int kSlotCount = 1600;
    static inline const QString kInvalidUrlText = QStringLiteral("ERROR-INVALID-URL:DAMAGED-LANGUAGE-FILE");

    // Empties every slot, then reads the file. A failure, saying why, only when the file cannot be read.
    Status LoadLanguageFile(const QString& path);
    // Parses file contents (UTF-16LE or UTF-8, with or without byte-order mark).
    void loadFromBytes(const QByteArray& bytes);
    void clear();

    // A slot outside 0..1599 is a programming error: it is reported on stderr and reads as empty,
    // so a release build never crashes on it.
    const QString& text(int slot) const;
    void setText(int slot, const QString& text);
    // Whether any of these slots has a text.
    bool fillsAny(const std::vector<int>& wanted) const;

private:
    void parseLine(QString line);

    std::array<QString, kSlotCount> m_slots;
};

// The process-wide table.
LanguageTexts& languageTexts();

// Shorthand for languageTexts().text(slot).
inline const QString& lang(int slot) { return languageTexts().text(slot); }
