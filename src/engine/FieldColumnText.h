#pragma once

#include "engine/FieldColumn.h"

#include <QString>

#include <cstdint>

class FieldMap;

// Short description of a target column (type, size) for pages, dialogs and the binding failure line.
QString DescribeField(const FieldColumn& column);
// Language text 256 for a nullable column, 257 otherwise.
QString NullableText(const FieldColumn& column);
// The same for field `index` of a map; the empty text for an index outside the map.
QString DescribeField(const FieldMap& map, int index);
QString NullableText(const FieldMap& map, int index);
// A byte count with a unit ("1.50 KB"); separators follow the interface language.
QString FormatByteSize(uint64_t bytes);
// Decimal digits grouped by threes with the interface language's thousands separator.
QString FormatUInt64(uint64_t number);
