#pragma once

#include "engine/FieldColumn.h"
#include "engine/FieldRule.h"

// One field of a field map: a target-table column and the rule that gives its value.
struct FieldMapEntry
{
    FieldColumn column;
    FieldRule rule;

    // A field whose value is cut out of the message text (an auto-increment column never is).
    bool isTextField() const { return FieldMode::isTextMode(rule.mode) && column.autoIncrement == 0; }
};
