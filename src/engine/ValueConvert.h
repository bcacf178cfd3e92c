#pragma once

#include <QString>

// Normalisation of extracted texts to the textual form a target column's ODBC SQL type expects.
// None of them fails: unreadable input gives "0", "1900-01-01" or zero time parts.

// Digits with "." as decimal point and an optional leading "-"; thousands separators removed.
QString NormalizeNumber(const QString& text);
// NormalizeNumber cut before its decimal point (no rounding).
QString NormalizeNumberField(const QString& text);
// "YYYY-MM-DD": day first when the text holds ".", unchanged when already in that form, else month first.
QString NormalizeDate(const QString& text);
// Month/day/year with "/"; "1900-01-01" without two slashes.
QString NormalizeDateUs(const QString& text);
// Day.month.year; "1900-01-01" without two dots.
QString NormalizeDateDe(const QString& text);
// "HH:MM:SS" from hours[:minutes[:seconds]]; all zero without a colon.
QString NormalizeTime(const QString& text);
// NormalizeDate of the part before the first blank, a blank, NormalizeTime of the rest.
QString NormalizeDateTime(const QString& text);
// "1" for YES, JA, TRUE and 1 (any case), "0" otherwise.
QString NormalizeBoolean(const QString& text);

// The conversion a column of the given ODBC SQL type gets; unknown types pass the text through.
QString ConvertForSqlType(int sqlType, const QString& text);

// The C library's decimal text-to-int reading: leading blanks, optional sign, digits up to the first
// other character; 0 when there are none.
int ParseLeadingInt(const QString& text);
