#pragma once

#include "engine/HeaderTexts.h"
#include "engine/Journal.h"

class MailMessage;

// A fetched message whose row waits in a commit group.
struct HeldMessage
{
    const MailMessage* header = nullptr;
    HeaderTexts texts;
    SavedMessage saved;  // its journal row and copy, written before the group's commit
};
