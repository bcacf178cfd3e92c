/*
 * Opens a mailbox for a run. It configures a POP3 or IMAP session from the account and options,
 * passes on the stop flag, then connects, logs in and selects, announcing each step through the
 * optional onStep callback. The first step that fails ends the attempt: the result records that
 * step and the simplified error text, and the session is closed. On success the result carries the
 * message count.
 */
#include "engine/MailboxOpener.h"

#include "engine/MailErrorText.h"
#include "mail/ImapSession.h"
#include "mail/Pop3Session.h"

MailboxOpener::MailboxOpener(MailAccount account, const MailboxOpenOptions& options)
    : m_account(std::move(account)), m_options(options)
{
}

void MailboxOpener::begin(MailboxOpenStep step) const
{
    if (m_options.onStep)
        m_options.onStep(step);
}

MailboxOpenResult MailboxOpener::openImap(ImapSession& session, const QString& folder,
                                          const QString& folderToCreate) const
{
    m_account.configure(session, m_options.timeoutMs, m_options.tls, m_options.exchangeMs);
    session.setStopFlag(m_options.stop);
    MailboxOpenResult result;
    // The lambda captures result by reference, so a failed select still returns any folderCreated
    // or createRefusal already set.
    const auto failure = [&](MailboxOpenStep step) {
        result.failedStep = step;
        result.error = SimplifyImapError(session.lastErrorText());
        // A connection that never opened gets no LOGOUT.
        if (step != MailboxOpenStep::Connect)
            (void)session.disconnect();  // the failed step is the one reported
        return result;
    };
    begin(MailboxOpenStep::Connect);
    if (!session.connect(m_account.host))
        return failure(MailboxOpenStep::Connect);
    if (m_account.wantsIdCommand())
        (void)session.sendRawCommand(QStringLiteral("ID (\"GUID\" \"1\")"));  // a server may refuse it
    begin(MailboxOpenStep::Login);
    if (!session.login(m_account.user, m_account.password))
        return failure(MailboxOpenStep::Login);
    // Creation comes after login and before select, so the new folder can be selected in the same
    // session; a refused creation is recorded but does not stop the opening.
    if (!folderToCreate.isEmpty()) {
        result.folderCreated = session.createMailbox(folderToCreate).ok();
        if (!result.folderCreated)
            result.createRefusal = SimplifyImapError(session.lastErrorText());
    }
    begin(MailboxOpenStep::Select);
    // An empty folder name means the inbox, which is selected as "Inbox".
    if (!session.selectMailbox(folder.isEmpty() ? QStringLiteral("Inbox") : folder))
        return failure(MailboxOpenStep::Select);
    result.messageCount = session.messageCount();
    return result;
}

MailboxOpenResult MailboxOpener::openPop3(Pop3Session& session) const
{
    m_account.configure(session, m_options.timeoutMs, m_options.tls, m_options.exchangeMs);
    session.setStopFlag(m_options.stop);
    MailboxOpenResult result;
    const auto failure = [&](MailboxOpenStep step) {
        result.failedStep = step;
        result.error = SimplifyPop3Error(session.lastErrorText());
        (void)session.endSession();  // the failed step is the one reported
        return result;
    };
    begin(MailboxOpenStep::Connect);
    // Unlike the IMAP path, a failed connect here still calls endSession().
    if (!session.connect())
        return failure(MailboxOpenStep::Connect);
    begin(MailboxOpenStep::Login);
    if (!session.login())
        return failure(MailboxOpenStep::Login);
    begin(MailboxOpenStep::Select);
    // POP3 has no folders, so checkMail() stands in for the select step and gives the message
    // count.
    const Result<int> count = session.checkMail();
    if (!count)
        return failure(MailboxOpenStep::Select);
    result.messageCount = count.value();
    return result;
}
