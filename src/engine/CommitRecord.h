#pragma once

#include "base/Result.h"

#include <vector>

// What records the messages a target's commit took, by their journal rows: written before that commit,
// made durable right after it, dropped when it failed.
class CommitRecord
{
public:
    virtual ~CommitRecord() = default;

    virtual Status prepare(const std::vector<int>& rowIds) = 0;
    virtual Status confirm() = 0;
    virtual void drop() = 0;
};
