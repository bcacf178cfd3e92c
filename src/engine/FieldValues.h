#pragma once

#include <QStringList>

// What extraction found in one message: one value text per field of the map, in field order.
struct FieldValues
{
    // False when the document was empty or the connection's mode does not extract; the values are
    // then all empty.
    bool extracted = false;
    QStringList values;
};
