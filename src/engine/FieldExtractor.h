#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// Tag texts the annotate mode of extraction wraps found markers and taken values in.
inline const QString kFoundMarkerStart = QStringLiteral("[[TAVROLIN*SF*START*TAVROLIN]]");
inline const QString kFoundMarkerEnd = QStringLiteral("[[TAVROLIN*SF*END*TAVROLIN]]");
inline const QString kTakenValueStart = QStringLiteral("[[TAVROLIN*TV*START*TAVROLIN]]");
inline const QString kTakenValueEnd = QStringLiteral("[[TAVROLIN*TV*END*TAVROLIN]]");

// The four tag texts.
QStringList AnnotationTags();

// Replaces the marker tokens ("[LINEBREAK]", "[ENDOFLINE]", "[BLANKLINE]", "[SPACE]" and their German
// forms) by the line breaks and blanks they stand for.
QString ReplaceMarkerTokens(const QString& marker);

// A time field's value: "MM/DD/YYYY hh:mm:ss" (month first).
QString FormatFieldTime(const QDateTime& localTime);
