#pragma once

#include "engine/FieldColumn.h"
#include "engine/FieldRule.h"

// One field of a field map: a target-table column and the rule that gives its value.
struct FieldMapEntry
{
    FieldColumn column;
    FieldRule rule;
};
