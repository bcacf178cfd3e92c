#pragma once

#include <QChar>
#include <QString>

// What the interface language changes in the field code: the end marker a field gets when it has none,
// and the separators of the numbers shown for a column.
struct FieldLocale
{
    QString lineEndToken = QStringLiteral("[ENDOFLINE]");
    QChar decimalSeparator = QLatin1Char('.');
    QChar thousandsSeparator = QLatin1Char(',');

    static FieldLocale of(bool german);
};
