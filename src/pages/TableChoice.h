#pragma once

#include <QString>

// What the table dialog ends with: the table (empty for a target without one) and the field map of its
// columns with the connection's stored rules merged in, as FIELDS text.
struct TableChoice
{
    QString table;
    QString fields;
};
