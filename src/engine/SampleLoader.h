#pragma once

#include "base/StopFlag.h"
#include "mail/MailMessage.h"
#include "mail/TlsOptions.h"

#include <QString>

#include <functional>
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

// How a caller steers a load from another thread: a stop, looked at before each header batch and before
// the full fetch (a stopped load ends as one that found nothing), and a hook called on the loading thread
// after each header batch.
struct SampleLoadControl
{
    const StopFlag* stop = nullptr;
    std::function<void()> headerBatchDone;
};

SampleLoadResult LoadSampleMessageImap(const CTAVROLIN_CONNECTS& connection, const CTAVROLIN_ACCOUNTS& account,
                                       const TlsOptions& tls, const SampleLoadControl& control = {});
SampleLoadResult LoadSampleMessagePop3(const CTAVROLIN_CONNECTS& connection, const CTAVROLIN_ACCOUNTS& account,
                                       const TlsOptions& tls, const SampleLoadControl& control = {});
