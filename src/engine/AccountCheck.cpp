/*
 * Tries an account's settings against its mail server and turns the result into a message box
 * text, caption and icon. CheckAccount() first tests that the host exists, then builds a
 * MailboxOpener with a 30-second time-out whose step callback reports progress. The opener goes to
 * the IMAP or POP3 check, which opens the mailbox, ends the session and reports success or the
 * step that failed.
 */
#include "engine/AccountCheck.h"

#include "base/LanguageTexts.h"
#include "engine/MailAccount.h"
#include "engine/MailboxOpener.h"
#include "mail/ImapSession.h"
#include "mail/Pop3Session.h"

namespace {

constexpr int kTimeoutMs = 30000;

AccountCheckOutcome failed(int slot, int captionSlot, const QString& cause)
{
    // The localized text of the slot, then the session's cause on its own line, shown with the
    // Stop icon.
    return {lang(slot) + QLatin1Char('\n') + cause, lang(captionSlot), MessageIcon::Stop};
}

MailAccount mailAccountOf(const AccountSettings& account)
{
    MailAccount mail;
    mail.host = account.server;
    // The port is cut to 16 bits, so it must already lie between 0 and 65535.
    mail.port = quint16(account.port);
    mail.user = account.user;
    mail.password = account.password;
    mail.serverType = account.serverType;
    mail.email = account.email;
    return mail;
}

AccountCheckOutcome checkImap(const MailboxOpener& opener)
{
    ImapSession session;
    const MailboxOpenResult opened = opener.openImap(session, {});
    if (!opened.ok()) {
        // The failed step's number indexes this array: connect gives 118, login 119, select 120,
        // so it must be 0, 1 or 2 whenever the open fails.
        const int failureSlots[] = {118, 119, 120};  // connect, login, select
        return failed(failureSlots[int(*opened.failedStep)], 117, opened.error);
    }
    (void)session.disconnect();  // the check has its answer; a failed LOGOUT does not change it
    return {lang(116), lang(117), MessageIcon::Information};
}

AccountCheckOutcome checkPop3(const MailboxOpener& opener)
{
    Pop3Session session;
    const MailboxOpenResult opened = opener.openPop3(session);
    if (!opened.ok())
        return failed(124, 123, opened.error);
    (void)session.endSession();  // the check has its answer; a failed QUIT does not change it
    return {lang(122), lang(123), MessageIcon::Information};
}

}  // namespace

AccountCheckOutcome CheckAccount(const AccountSettings& account, const TlsOptions& tls, const HostExistsCheck& hostExists,
                                 const StopFlag& stop, const std::function<void(const QString&)>& showStep)
{
    showStep(lang(1318));
    // An unknown host ends the check before any connection, naming the host in the message.
    if (!hostExists(account.server, stop))
        return {lang(121) + QLatin1Char(' ') + account.server, lang(117), MessageIcon::Stop};
    MailboxOpenOptions options{tls, kTimeoutMs};
    options.stop = &stop;
    // Each step shows text slot 1319 plus its number, e.g. step 1 shows 1320; showStep is captured
    // by reference, which holds because the opener lives only within this call.
    options.onStep = [&showStep](MailboxOpenStep step) { showStep(lang(1319 + int(step))); };
    const MailboxOpener opener(mailAccountOf(account), options);
    return isImap(account.serverType) ? checkImap(opener) : checkPop3(opener);
}
