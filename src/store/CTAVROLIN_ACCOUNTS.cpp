/*
 * Binds the account table's columns to fields for the generic record set, and reads SERVERTYPE as
 * the enum.
 */
#include "store/CTAVROLIN_ACCOUNTS.h"

#include "store/ConfigSchema.h"

CTAVROLIN_ACCOUNTS::CTAVROLIN_ACCOUNTS(ConfigDatabase& database) : ConfigRecordset(database, kAccountsTable)
{
}

std::optional<ServerType> CTAVROLIN_ACCOUNTS::serverType() const
{
    // Same range test as the account layer's fallback, but gives no value instead of a default.
    if (m_SERVERTYPE < static_cast<int>(ServerType::ImapPlain) || m_SERVERTYPE > static_cast<int>(ServerType::Pop3Ssl))
        return std::nullopt;
    return static_cast<ServerType>(m_SERVERTYPE);
}

void CTAVROLIN_ACCOUNTS::SetDefaults()
{
    // AddNew starts a row from these values, so a column the caller does not set is inserted as
    // zero, empty or an invalid date.
    m_ID = 0;
    m_TYPE = 0;
    m_EMAIL.clear();
    m_MODE = 0;
    m_SERVERTYPE = 0;
    m_SERVER.clear();
    m_Port = 0;
    m_USER.clear();
    m_PASS.clear();
    m_MAXMSG = 0;
    m_TEXT.fill(QString());
    m_INT.fill(0);
    m_MEMO.fill(QByteArray());
    m_DATE.fill(QDateTime());
}

void CTAVROLIN_ACCOUNTS::DoFieldExchange(FieldExchange& fx)
{
    // ID must stay first: the record set skips index 0 when inserting and when comparing edits.
    fx.field(QStringLiteral("ID"), m_ID);
    fx.field(QStringLiteral("TYPE"), m_TYPE);
    fx.textField(QStringLiteral("EMAIL"), m_EMAIL);
    fx.field(QStringLiteral("MODE"), m_MODE);
    fx.field(QStringLiteral("SERVERTYPE"), m_SERVERTYPE);
    fx.textField(QStringLiteral("SERVER"), m_SERVER);
    fx.field(QStringLiteral("Port"), m_Port);
    fx.field(QStringLiteral("USER"), m_USER);
    fx.field(QStringLiteral("PASS"), m_PASS);
    fx.field(QStringLiteral("MAXMSG"), m_MAXMSG);
    fx.textFields("TEXT", m_TEXT);
    fx.fields("INT", m_INT);
    fx.fields("MEMO", m_MEMO);
    fx.fields("DATE", m_DATE);
}
