/*
 * Loads a sample message for the field editor. It reads the connection and account from the
 * configuration database, fetches a message over IMAP or POP3, and turns it into a sample page.
 * When no message can be had, it builds a not-found page that names the account's address and
 * filter.
 */
#include "pages/FieldEditorSample.h"

#include "app/AppSettings.h"
#include "app/ComputerName.h"
#include "engine/MailAccount.h"
#include "engine/MessageTextDocument.h"
#include "pages/SamplePage.h"
#include "store/ConfigDatabase.h"
#include "store/CTAVROLIN_ACCOUNTS.h"
#include "store/CTAVROLIN_CONNECTS.h"
#include "store/StoredText.h"

#include <QDate>

namespace {

// A non-mail account, or one without a known server type, gives an empty result with no message.
SampleLoadResult loadFrom(const CTAVROLIN_CONNECTS& connection, const CTAVROLIN_ACCOUNTS& account,
                          const TlsOptions& tls, const SampleLoadControl& control)
{
    const std::optional<ServerType> type = account.serverType();
    if (!account.isMailAccount() || !type)
        return {};
    return isImap(*type) ? LoadSampleMessageImap(connection, account, tls, control)
                         : LoadSampleMessagePop3(connection, account, tls, control);
}

// Only connections that keep .eml copies get a path: the computer name, today's date as
// yyyy-MM-dd, then example.eml.
QString emlPathText(const CTAVROLIN_CONNECTS& connection)
{
    if (!connection.keepsEmlCopy())
        return {};
    return GetComputerNameString() + u'/' + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))
           + QStringLiteral("/example.eml");
}

}  // namespace

SamplePages LoadSamplePages(const AppSettings& settings, int connectionId, const SampleLoadControl& control)
{
    CTAVROLIN_CONNECTS connection(configDatabase());
    CTAVROLIN_ACCOUNTS account(configDatabase());
    // If the connection or account cannot be read, the not-found page is built with no address or
    // filter, and no error text.
    if (!connection.ReadById(connectionId) || !account.ReadById(connection.m_ACCOUNTID))
        return {{}, BuildSampleNotFoundPage(QString(), QString()), {}, {}};
    const SampleLoadResult loaded = loadFrom(connection, account, TlsOptionsOf(settings), control);
    if (!loaded.message) {
        const QString filter = LoadTextFromBinary(connection.m_FILTER);
        // The loader's error text and caption are passed on for the caller to show.
        return {{}, BuildSampleNotFoundPage(account.m_EMAIL, filter), loaded.errorText, loaded.errorCaption};
    }
    const MailMessage& message = *loaded.message;
    const QString document = BuildMessageText(settings, &message, emlPathText(connection));
    const QString page = BuildSamplePage({message.from(), message.firstTo(), message.subject()}, document);
    // A loaded sample is both the new sample page and the page shown.
    return {page, page, {}, {}};
}
