#pragma once

#include "base/MessageBox.h"
#include "mail/HostCheck.h"
#include "mail/TlsOptions.h"
#include "store/AccountRecords.h"

#include <functional>

class StopFlag;

// What the account check tells the user: the message box's text, caption and icon.
struct AccountCheckOutcome
{
    QString text;
    QString caption;
    MessageIcon icon = MessageIcon::Information;
};

// Tries an account's values against its server: the host check, then the mailbox opened as a run opens it
// (IMAP: connect, login, the inbox; POP3: connect, login, the message count). Time-outs of 30 s; every
// wait ends within StopFlag::kSliceMs once stop is raised. Each step's text goes to showStep as it begins.
// Runs off the GUI thread and shows nothing; the outcome carries the short error text of the session,
// never a credential.
AccountCheckOutcome CheckAccount(const AccountSettings& account, const TlsOptions& tls, const HostExistsCheck& hostExists,
                                 const StopFlag& stop, const std::function<void(const QString&)>& showStep);
