/*
 * Gives the German end token and separators when german is set, otherwise the struct's defaults.
 */
#include "engine/FieldLocale.h"

FieldLocale FieldLocale::of(bool german)
{
    if (!german)
        return {};
    return {QStringLiteral("[ZEILENENDE]"), QLatin1Char(','), QLatin1Char('.')};
}
