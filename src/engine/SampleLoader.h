#pragma once

#include "mail/MailMessage.h"
#include "mail/TlsOptions.h"

#include <QString>

#include <optional>

class CTAVROLIN_ACCOUNTS;
class CTAVROLIN_CONNECTS;

// What a sample load found: the newest message the filter takes, or none. When a login or connection
// failed, the text and caption of the message the caller shows (the loaders run on a worker thread and
// show nothing themselves). Nothing on the server changes: no seen flag, no deletion. tls: the
// installation's TLS options, from the caller's settings.
struct SampleLoadResult
{
    std::optional<MailMessage> message;
    QString errorText;
    QString errorCaption;
};

SampleLoadResult LoadSampleMessageImap(const CTAVROLIN_CONNECTS& connection, const CTAVROLIN_ACCOUNTS& account,
                                       const TlsOptions& tls);
SampleLoadResult LoadSampleMessagePop3(const CTAVROLIN_CONNECTS& connection, const CTAVROLIN_ACCOUNTS& account,
                                       const TlsOptions& tls);
