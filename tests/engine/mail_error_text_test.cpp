/*
 * Checks that the POP3 and IMAP error reducers turn raw connection, server and TLS failure texts
 * into short forms that lead with a registered language text and keep the library's English detail
 * after it. Each test registers the language slots its expectations use before running the
 * reducers. It clears the shared language table at its end, so later tests do not see those texts.
 * The two reducers agree on most inputs. They differ on a POP3 command-response prefix, which is
 * dropped only in the POP3 form.
 */
#include "engine/MailErrorText.h"
#include "base/LanguageTexts.h"
#include "mail/TlsFailure.h"
#include "support/TestLanguageFile.h"

#include <gtest/gtest.h>

namespace {

TEST(MailErrorText, ReducesToShortForms)
{
    // Language texts are global state, and the expected strings begin with # and the slot number,
    // so these slots must be registered before any reducer runs.
    for (int slot : {1365, 1366, 1367, 1368, 1369})
        languageTexts().setText(slot, testLanguageText(slot));
    // Each row holds one raw text and what each protocol's reducer must make of it.
    struct Case
    {
        QString input;
        QString pop3;
        QString imap;
    };
    // A failed connection: our words first, the library's English text after them.
    const Case cases[] = {
        {"MailKitLog:\r\n  Connect failed\r\n  WSAHOST_NOT_FOUND for mail.example.invalid",
         "#1365 WSAHOST_NOT_FOUND: Hostname not found.", "#1365 WSAHOST_NOT_FOUND: Hostname not found."},
        {"Connect function failed. Nothing is listening at the remote host:port 127.0.0.1:1",
         "#1366 Invalid hostname or port.", "#1366 Invalid hostname or port."},
        {"Invalid hostname or port.", "#1366 Invalid hostname or port.", "#1366 Invalid hostname or port."},
        {"read: Socket operation timeout.", "#1367 Socket operation timeout.", "#1367 Socket operation timeout."},
        {"Connection closed by the server.", "#1368 Connection closed by the server.",
         "#1368 Connection closed by the server."},
        {"Connect failed: Network unreachable", "#1369 Connect failed: Network unreachable",
         "#1369 Connect failed: Network unreachable"},
        {"Socket error: Broken pipe", "#1369 Socket error: Broken pipe", "#1369 Socket error: Broken pipe"},
        {"serverResponse: -ERR [AUTH] Authentication failed.", "Authentication failed.", "Authentication failed."},
        {"loginResponse: a2 NO [AUTHENTICATIONFAILED] Authentication failed.", "Authentication failed.",
         "Authentication failed."},
        {"PopCmdResp: -ERR mailbox locked", "-ERR mailbox locked", "PopCmdResp: -ERR mailbox locked"},
        {"serverResponse: a3 NO Mailbox doesn't exist: Orders", "a3 NO Mailbox doesn't exist: Orders",
         "a3 NO Mailbox doesn't exist: Orders"},
        {"line one\r\nline two For more information see nowhere", "line one; line two", "line one; line two"},
        {"bad MailKit reply https://www.tavrolin.example/mailkit/e42", "bad  reply https://www.tavrolin.example/support",
         "bad  reply https://www.tavrolin.example/support"},
        {"resolving hostname: x.invalid failed", "hostname: x.invalid failed", "hostname: x.invalid failed"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        // The raw input is printed with any failure, so the failing row can be found in the table.
        SCOPED_TRACE(c.input.toStdString());
        EXPECT_EQ(SimplifyPop3Error(c.input), c.pop3);
        EXPECT_EQ(SimplifyImapError(c.input), c.imap);
    }
    // Cleared so the registered slots do not reach later tests that expect an empty table.
    languageTexts().clear();
}

TEST(MailErrorText, PutsATlsFailureIntoWordsBeforeTheLibrarysText)
{
    // Only the three slots for the named TLS failure kinds are registered, because the Other kind
    // keeps its text unreduced.
    for (int slot : {1455, 1456, 1457})
        languageTexts().setText(slot, testLanguageText(slot));
    const QString library = QStringLiteral("error:0A00010B:SSL routines::wrong version number");
    const std::pair<TlsFailure, QString> cases[] = {
        {TlsFailure::NoTls, "#1455 " + library},
        {TlsFailure::Untrusted, "#1456 " + library},
        {TlsFailure::HostName, "#1457 " + library},
    };
    // The IMAP reducer gets the text behind a connect-failed prefix and must still give the TLS
    // short form, so the TLS wording wins over the invalid-host reduction the first test shows for
    // that prefix.
    const QString prefix = QStringLiteral("Connect function failed. ");
    for (const auto& [kind, reduced] : cases) {
        const QString text = TlsFailureText(kind, library);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(SimplifyPop3Error(text), reduced);
        EXPECT_EQ(SimplifyImapError(prefix + text), reduced);
    }
    // Other failures keep the text they had.
    const QString other = TlsFailureText(TlsFailure::Other, library);
    EXPECT_EQ(SimplifyPop3Error(other), other);
    // Even with the connect-failed prefix, an Other failure is not turned into the invalid-host
    // form.
    EXPECT_EQ(SimplifyImapError(prefix + other), prefix + other);
    languageTexts().clear();
}

}  // namespace
