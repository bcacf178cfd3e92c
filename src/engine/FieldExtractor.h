#pragma once

#include "engine/FieldValues.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

class FieldMap;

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

// Fills one value per field of the map from the message text document. With annotated, also writes
// the document with every found marker and taken value wrapped in tag texts.
FieldValues ExtractValues(const FieldMap& map, const QString& document, QString* annotated = nullptr);
