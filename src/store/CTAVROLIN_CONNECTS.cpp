/*
 * Binds the connection table's columns to fields for the generic record set; a light set binds
 * only the first five. OLDMSG is read back as a rule.
 */
#include "store/CTAVROLIN_CONNECTS.h"

#include "store/ConfigSchema.h"

CTAVROLIN_CONNECTS::CTAVROLIN_CONNECTS(ConfigDatabase& database) : ConfigRecordset(database, kConnectsTable)
{
}

OldMessageRule CTAVROLIN_CONNECTS::oldMessageRule() const
{
    // Only 1 and 2 name a rule; 0 or any other value, say 7, keeps the message.
    switch (m_OLDMSG) {
    case 1: return OldMessageRule::Delete;
    case 2: return OldMessageRule::Move;
    default: return OldMessageRule::Keep;
    }
}

void CTAVROLIN_CONNECTS::SetDefaults()
{
    m_ID = 0;
    m_MODE = 0;
    m_NAME.clear();
    m_ENABLED = 0;
    // -1 rather than 0 as a new row's ACCOUNTID, the same as the field's declared default.
    m_ACCOUNTID = -1;
    m_FILTER.clear();
    m_ODBC.clear();
    m_TABLE.clear();
    m_FIELDS.clear();
    m_SAMPLEMESSAGE.clear();
    m_OLDMSG = 0;
    m_OLDFOLDER.clear();
    m_TEXT.fill(QString());
    m_INT.fill(0);
    m_MEMO.fill(QByteArray());
    m_DATE.fill(QDateTime());
}

void CTAVROLIN_CONNECTS::DoFieldExchange(FieldExchange& fx)
{
    fx.field(QStringLiteral("ID"), m_ID);
    fx.field(QStringLiteral("MODE"), m_MODE);
    fx.textField(QStringLiteral("NAME"), m_NAME);
    fx.field(QStringLiteral("ENABLED"), m_ENABLED);
    fx.field(QStringLiteral("ACCOUNTID"), m_ACCOUNTID);
    // A light set stops here and binds five columns, so the record set's insert text, keyed by
    // column count, differs, and an update would compare only these five.
    if (m_bLight)
        return;
    fx.field(QStringLiteral("FILTER"), m_FILTER);
    fx.field(QStringLiteral("ODBC"), m_ODBC);
    fx.textField(QStringLiteral("TABLE"), m_TABLE);
    fx.field(QStringLiteral("FIELDS"), m_FIELDS);
    fx.field(QStringLiteral("SAMPLEMESSAGE"), m_SAMPLEMESSAGE);
    fx.field(QStringLiteral("OLDMSG"), m_OLDMSG);
    fx.textField(QStringLiteral("OLDFOLDER"), m_OLDFOLDER);
    fx.textFields("TEXT", m_TEXT);
    fx.fields("INT", m_INT);
    fx.fields("MEMO", m_MEMO);
    fx.fields("DATE", m_DATE);
}

// ID is left alone, so the target keeps its own id or gets a fresh one when inserted; m_bLight is
// not copied either.
void CopyConnectRecord(const CTAVROLIN_CONNECTS& source, CTAVROLIN_CONNECTS& target)
{
    target.m_MODE = source.m_MODE;
    target.m_NAME = source.m_NAME;
    target.m_ACCOUNTID = source.m_ACCOUNTID;
    target.m_ENABLED = source.m_ENABLED;
    target.m_FILTER = source.m_FILTER;
    target.m_ODBC = source.m_ODBC;
    target.m_TABLE = source.m_TABLE;
    target.m_FIELDS = source.m_FIELDS;
    target.m_SAMPLEMESSAGE = source.m_SAMPLEMESSAGE;
    target.m_OLDMSG = source.m_OLDMSG;
    target.m_OLDFOLDER = source.m_OLDFOLDER;
    target.m_TEXT = source.m_TEXT;
    target.m_INT = source.m_INT;
    target.m_MEMO = source.m_MEMO;
    target.m_DATE = source.m_DATE;
}
