#pragma once

#include "engine/MessageParts.h"
#include "engine/ParameterBuffer.h"

#include <QStringList>

#include <vector>

class FieldMap;

// One buffer per field of the map, as the INSERT binds it: the extracted value (or the default),
// converted for the column's SQL type, or the message part the field's mode names.
std::vector<ParameterBuffer> PrepareValues(const FieldMap& map, const QStringList& values, const MessageParts& parts);
