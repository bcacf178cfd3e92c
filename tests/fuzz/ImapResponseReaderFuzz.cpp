// libFuzzer target: the IMAP response reader must turn any byte stream into responses or errors,
// within its limits, and the mailbox-name codec must round-trip what it accepts.
#include "mail/ImapMemorySource.h"
#include "mail/ImapResponseReader.h"
#include "mail/Utf7MailboxName.h"

#include <cstddef>
#include <cstdint>

namespace {

qsizetype weigh(const QList<ImapValue>& values)
{
    qsizetype total = 0;
    for (const ImapValue& value : values)
        total += value.text.size() + 1 + weigh(value.list);
    return total;
}

void checkMailboxName(const QByteArray& wire)
{
    const auto decoded = Utf7MailboxName::decode(wire);
    if (!decoded.ok())
        return;
    const auto again = Utf7MailboxName::decode(Utf7MailboxName::encode(*decoded));
    if (!again.ok() || *again != *decoded)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    ImapReaderLimits limits;
    limits.maxLineLength = 1024;
    limits.maxLiteral = 2048;
    limits.maxResponse = 8192;
    limits.maxDepth = 16;
    ImapMemorySource source(bytes);
    ImapResponseReader reader(source, limits);
    while (!source.atEnd()) {
        const auto response = reader.readResponse();
        if (!response.ok())
            break;
        // Nothing read may exceed what the limits allow.
        if (response->line.size() > limits.maxLineLength || weigh(response->data) > 2 * limits.maxResponse)
            __builtin_trap();
        for (const ImapValue& value : response->data) {
            if (value.isString() || value.isAtom())
                checkMailboxName(value.text);
        }
    }
    checkMailboxName(bytes.left(256));
    return 0;
}
