#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// The values of a page's "#NAME#" placeholders, by name without the "#".
using PageValues = QHash<QString, QString>;

// Fills every placeholder of the page that has a value, in one pass from left to right: a value is never
// scanned again, so a value holding "#X#" stays as it is. A placeholder without a value stays as text.
// Values go in as they are; the builder escapes those from user data.
QString FillPlaceholders(const QString& page, const PageValues& values);

// The values a page filled from the template holds at its placeholders: the text between the template's
// fixed parts, found in their order. None when the page does not follow the template. A name that occurs
// twice keeps its first value.
std::optional<PageValues> PlaceholderValues(const QString& page, const QString& filledPage);

// The distinct placeholder names of a page in the order of their first occurrence.
QStringList PlaceholdersOf(const QString& page);
