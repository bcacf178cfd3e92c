#pragma once

#include "base/MessageBox.h"
#include "mail/TlsOptions.h"
#include "store/AccountRecords.h"
#include "ui/ServerDetection.h"

// What the account test tells the user: the message box's text, caption and icon.
struct AccountTestOutcome
{
    QString text;
    QString caption;
    MessageIcon icon = MessageIcon::Information;
};

// Tries the dialog's values against the server: the host check, then for IMAP connect, login and the
// inbox, for POP3 the login. Connect time-outs of 5 s. Runs off the GUI thread and shows nothing; the
// outcome carries the short error text of the session, never a credential.
AccountTestOutcome TestAccount(const AccountSettings& account, const TlsOptions& tls, const HostExistsCheck& hostExists);
