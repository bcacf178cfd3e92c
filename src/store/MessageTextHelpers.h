#pragma once

#include <QString>

class AppSettings;

// The text trimmed, then only a-z, A-Z, 0-9, "@" and "." kept, in order.
QString KeepIdChars(const QString& text);

// The masks themselves, whatever the settings say.
QString MaskAddressText(const QString& text);
QString MaskSubjectText(const QString& text);

// The masks as switched by ANONYMIZEEMAIL / ANONYMIZESUBJECT.
QString MaskAddress(const AppSettings& settings, const QString& text);
QString MaskSubject(const AppSettings& settings, const QString& text);

// How much of a sender or subject a log line shows.
constexpr qsizetype kLogValueChars = 512;

// " { <text 1429> <masked sender> <text 1430> <masked subject> }" for the log line of an imported message;
// each value cut at kLogValueChars.
QString FormatMessageInfo(const QString& sender, const QString& subject, const AppSettings& settings);

// An error text on one line with single blanks, trimmed.
QString FlattenWhitespace(const QString& text);
