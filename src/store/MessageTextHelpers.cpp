/*
 * Shapes sender, subject and error texts for log lines. MaskAddressText replaces with '*' all but
 * the first two counted characters after each quote or angle mark, and MaskSubjectText all but the
 * first five non-blank characters. MaskAddress and MaskSubject apply a mask only when its
 * anonymize setting is on, and FormatMessageInfo joins both, each cut at kLogValueChars, with
 * texts 1429 and 1430.
 */
#include "store/MessageTextHelpers.h"

#include "app/AppSettings.h"
#include "base/LanguageTexts.h"
#include "base/TextFormat.h"

QString KeepIdChars(const QString& text)
{
    const QString trimmed = text.trimmed();
    QString kept;
    kept.reserve(trimmed.size());
    for (QChar c : trimmed) {
        const char16_t u = c.unicode();
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '@' || u == '.')
            kept.append(c);
    }
    return kept;
}

QString MaskAddressText(const QString& text)
{
    QString masked = text;
    int counter = 0;
    for (qsizetype i = 0; i < masked.size(); ++i) {
        const char16_t u = masked[i].unicode();
        if (u == '"' || u == '<' || u == '>') {
            counter = 0;
        } else if (u == ' ' || u == '.' || u == '@') {
            // kept, counter unchanged
        } else {
            if (counter >= 2)
                masked[i] = QLatin1Char('*');
            ++counter;
        }
    }
    return masked;
}

QString MaskSubjectText(const QString& text)
{
    QString masked = text;
    int kept = 0;
    for (qsizetype i = 0; i < masked.size(); ++i) {
        if (masked[i] == QLatin1Char(' '))
            continue;
        // E.g. "Hello world today" becomes "Hello ***** *****": blanks stay and do not count.
        if (kept < 5)
            ++kept;
        else
            masked[i] = QLatin1Char('*');
    }
    return masked;
}

QString MaskAddress(const AppSettings& settings, const QString& text)
{
    return settings.values().m_bAnonymizeEmail ? MaskAddressText(text) : text;
}

QString MaskSubject(const AppSettings& settings, const QString& text)
{
    return settings.values().m_bAnonymizeSubject ? MaskSubjectText(text) : text;
}

QString FormatMessageInfo(const QString& sender, const QString& subject, const AppSettings& settings)
{
    return formatText(QStringLiteral(" { %s %s %s %s }"),
                      {lang(1429), BoundedText(MaskAddress(settings, sender), kLogValueChars), lang(1430),
                       BoundedText(MaskSubject(settings, subject), kLogValueChars)});
}

QString FlattenWhitespace(const QString& text)
{
    QString s = text;
    // CR LF goes first so that a Windows line end becomes one blank, not two.
    s.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    s.replace(QLatin1Char('\t'), QLatin1Char(' '));
    // replace does not re-scan what it wrote, so each pass roughly shortens a run of blanks
    // instead of removing it; e.g. eight blanks become two after the four-blank step and one after
    // the first pair pass.
    s.replace(QStringLiteral("    "), QStringLiteral(" "));
    s.replace(QStringLiteral("   "), QStringLiteral(" "));
    for (int i = 0; i < 3; ++i)
        s.replace(QStringLiteral("  "), QStringLiteral(" "));
    return s.trimmed();
}
