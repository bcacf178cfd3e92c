#include "engine/ConnectionProcessor.h"

#include "app/AppSettings.h"
#include "base/LanguageTexts.h"
#include "db/OdbcStatement.h"
#include "engine/ColumnSync.h"
#include "engine/FieldMap.h"
#include "engine/ImapRun.h"
#include "engine/MailAccount.h"
#include "engine/Pop3Run.h"
#include "engine/RunContext.h"
#include "store/CTAVROLIN_ACCOUNTS.h"
#include "store/CTAVROLIN_CONNECTS.h"
#include "store/ConfigDatabase.h"
#include "store/CredentialCipher.h"
#include "store/MessageTextHelpers.h"
#include "store/StoredText.h"

namespace {

constexpr int kTargetLoginTimeoutSeconds = 30;

template <typename Recordset>
bool readById(Recordset& recordset, int id)
{
    recordset.m_filter = RecordFilter::byId(id);
    return recordset.Open().ok() && !recordset.IsEOF();
}

void logWithError(AppSettings& settings, int slot, const QString& error)
{
    settings.AddLogLine(lang(slot) + ' ' + FlattenWhitespace(error));
}

}  // namespace

bool TestTargetTable(const CTAVROLIN_CONNECTS& connection, AppSettings& settings)
{
    FieldMap map;
    map.m_strConnect = DecryptText(LoadTextFromBinary(connection.m_ODBC));
    map.Load(LoadTextFromBinary(connection.m_FIELDS));
    OdbcConnectOptions options;
    options.loginTimeoutSeconds = kTargetLoginTimeoutSeconds;
    if (const Status opened = map.m_database.open(map.m_strConnect, options); !opened) {
        logWithError(settings, 1440, opened.error());
        if (map.m_strConnect.contains(QLatin1String("Excel")) || map.m_strConnect.contains(QLatin1String("Access")))
            settings.AddLogLine(lang(1442));
        return false;
    }
    bool readable = true;
    {
        OdbcStatement statement(map.m_database);
        const Status selected =
            statement.execute(QStringLiteral("SELECT * FROM ") + map.m_database.quoteIdentifier(connection.m_TABLE));
        if (!selected) {
            logWithError(settings, 1440, selected.error());
            readable = false;
        }
    }
    map.m_database.close();
    return readable;
}

void ProcessConnection(RunContext& run, int connectionId)
{
    AppSettings& settings = run.settings();
    RefreshConnectionFields(settings, connectionId);
    if (!OpenConfigDatabase())
        return;

    CTAVROLIN_CONNECTS connection(configDatabase());
    if (!readById(connection, connectionId))
        return;
    connection.Close();

    settings.AddLogLine(lang(1402) + ' ' + connection.m_NAME);
    if (connection.m_ENABLED != 1) {
        settings.AddLogLine(lang(1441));
        return;
    }
    settings.AddLogLine(lang(connection.m_INT[0] == 1 ? 1447 : 1446));
    if (connection.m_ACCOUNTID == -1) {
        settings.AddLogLine(lang(1444));
        return;
    }
    if (connection.m_TABLE.isEmpty()) {
        settings.AddLogLine(lang(1445));
        return;
    }

    CTAVROLIN_ACCOUNTS account(configDatabase());
    if (!readById(account, connection.m_ACCOUNTID))
        return;
    account.Close();

    if (!TestTargetTable(connection, settings))
        return;
    if (account.m_TYPE != 0)
        return;
    const MailAccount mailAccount = MailAccount::fromRecord(account);
    if (mailAccount.isImap())
        RunImapConnection(run, connection, account);
    else if (mailAccount.isPop3())
        RunPop3Connection(run, connection, account);
}
