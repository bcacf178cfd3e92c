#pragma once

#include <QString>

// Where a field's value comes from (internal codes; FIELDS stores other codes, see ModeToStored).
namespace FieldMode {
constexpr int Text = 1000;            // text after the start marker up to the end marker
constexpr int CurrentTime = 1001;     // current local date and time
constexpr int TextOneLine = 1002;     // as Text, line breaks as blanks
constexpr int TextUpper = 1003;       // as Text, upper-cased
constexpr int TextLower = 1004;       // as Text, lower-cased
constexpr int MimeText = 1005;        // the whole MIME source as text
constexpr int BodyText = 1006;        // the body text
constexpr int MimeBytes = 2000;       // the whole MIME source as bytes, bound as binary
constexpr int AttachmentName = 3000;  // + slot (1..30)
constexpr int AttachmentSize = 4000;  // + slot
constexpr int AttachmentType = 5000;  // + slot
constexpr int AttachmentData = 6000;  // + slot, bound as binary
constexpr int kAttachmentSlots = 30;

// Modes whose value is cut out of the message text.
inline bool isTextMode(int mode)
{
    return mode == Text || mode == TextOneLine || mode == TextUpper || mode == TextLower;
}

// The attachment slot (1..30) a mode of the given base refers to, 0 when it is none.
inline int attachmentSlot(int mode, int base)
{
    const int slot = mode - base;
    return slot >= 1 && slot <= kAttachmentSlots ? slot : 0;
}
}  // namespace FieldMode

// A field's extraction settings (the SMODE..SJUMP keys of FIELDS).
struct FieldRule
{
    int mode = FieldMode::Text;  // SMODE, internal code
    QString startMarker;         // SNAME: text at the start of a line after which the value begins
    QString endMarker;           // SEND: text that ends the value
    QString defaultValue;        // SDEFA: used when nothing was found
    QString jumpMarker;          // SJUMP: a line start that must be passed first
};

// Stored SMODE code to internal code; unknown values give Text.
int ModeFromStored(int stored);
// Internal code to stored SMODE code. Attachment slots beyond the stored table keep their internal
// code, which the readers take unchanged; every other code not in the table gives 0.
int ModeToStored(int internal);
// The reader's rule: stored values up to 999 go through ModeFromStored, larger ones are internal codes.
int ModeFromElement(int value);
