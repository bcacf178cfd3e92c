#pragma once

#include "engine/FieldColumn.h"
#include "engine/FieldLocale.h"

#include <QString>

#include <cstdint>

class FieldMap;

// Short description of a target column (type, size) for pages, dialogs and the binding failure line.
QString DescribeField(const FieldColumn& column, const FieldLocale& locale);
// Language text 256 for a nullable column, 257 otherwise.
QString NullableText(const FieldColumn& column);
// The same for field `index` of a map, in the map's locale; the empty text for an index outside the map.
QString DescribeField(const FieldMap& map, int index);
QString NullableText(const FieldMap& map, int index);
// A byte count with a unit ("1.50 KB") and the locale's separators.
QString FormatByteSize(uint64_t bytes, const FieldLocale& locale);
// Decimal digits grouped by threes with the locale's thousands separator.
QString FormatUInt64(uint64_t number, const FieldLocale& locale);
