/*
 * Encodes the white space in column names into bracket tokens for storage and decodes it back, and
 * builds the warning for a name that begins with white space.
 */
#include "engine/FieldMapTokens.h"

#include "base/LanguageTexts.h"

namespace {

const QString kLineBreakToken = QStringLiteral("[\\n]");
const QString kSpaceToken = QStringLiteral("[SPACE]");
const QString kTabToken = QStringLiteral("[\\t]");
const QString kNbspToken = QStringLiteral("[NBSP]");
// The single UTF-16 unit 0xC2A0 (the UTF-8 bytes of U+00A0 taken as one unit), not U+00A0 itself.
const QChar kNbspUnit(char16_t(0xC2A0));

}  // namespace

QString EncodeMarkerTokens(const QString& text)
{
    QString s = text;
    // No token holds any of the characters replaced after it, so the order of the replacements
    // cannot re-encode a token.
    s.replace(QLatin1Char('\n'), kLineBreakToken);
    s.replace(QLatin1Char(' '), kSpaceToken);
    s.replace(QLatin1Char('\t'), kTabToken);
    s.replace(kNbspUnit, kNbspToken);
    return s;
}

QString DecodeMarkerTokens(const QString& text)
{
    QString s = text;
    s.replace(kLineBreakToken, QStringLiteral("\n"));
    s.replace(kSpaceToken, QStringLiteral(" "));
    s.replace(kTabToken, QStringLiteral("\t"));
    s.replace(kNbspToken, QString(kNbspUnit));
    return s;
}

QString LeadingBlankWarning(const QString& stored, const QString& decoded)
{
    if (decoded.isEmpty() || !decoded.at(0).isSpace())
        return {};
    // The message shows the stored form and the trimmed decoded name, placed among language texts
    // 1451 and 1452.
    return lang(1451) + QLatin1Char(' ') + stored + lang(1452) + QLatin1Char(' ') + decoded.trimmed();
}
