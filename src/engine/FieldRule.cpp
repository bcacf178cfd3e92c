/*
 * Maps field modes between the codes stored in FIELDS and the internal FieldMode codes through one
 * table that is read in both directions.
 */
#include "engine/FieldRule.h"

#include <array>
#include <utility>

namespace {

// stored code, internal code
constexpr std::array<std::pair<int, int>, 20> kModeTable{{
    {0, 1000}, {1, 1001}, {2, 1002}, {3, 1003}, {4, 1004}, {5, 1005}, {6, 2000}, {400, 1006},
    {100, 3001}, {101, 4001}, {102, 5001}, {103, 6001},
    {200, 3002}, {201, 4002}, {202, 5002}, {203, 6002},
    {300, 3003}, {301, 4003}, {302, 5003}, {303, 6003},
}};

// True for slots 4..30 of any attachment base; the table holds only slots 1..3.
bool isHighAttachmentMode(int mode)
{
    for (int base : {FieldMode::AttachmentName, FieldMode::AttachmentSize, FieldMode::AttachmentType,
                     FieldMode::AttachmentData}) {
        if (FieldMode::attachmentSlot(mode, base) >= 4)
            return true;
    }
    return false;
}

}  // namespace

int ModeFromStored(int stored)
{
    for (const auto& [s, internal] : kModeTable) {
        if (s == stored)
            return internal;
    }
    return FieldMode::Text;
}

int ModeToStored(int internal)
{
    for (const auto& [stored, i] : kModeTable) {
        if (i == internal)
            return stored;
    }
    // Example: AttachmentName slot 5 (3005) is stored as 3005 and read back unchanged by
    // ModeFromElement, while an unlisted code such as 7000 is stored as 0 and reads back as Text.
    return isHighAttachmentMode(internal) ? internal : 0;
}

int ModeFromElement(int value)
{
    return value <= 999 ? ModeFromStored(value) : value;
}
