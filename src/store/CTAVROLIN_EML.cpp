#include "store/CTAVROLIN_EML.h"

#include "base/LocalTime.h"
#include "store/ConfigSchema.h"

#include <QTime>

CTAVROLIN_EML::CTAVROLIN_EML(ConfigDatabase& database) : ConfigRecordset(database, kJournalTable)
{
    SetDefaults();
}

void CTAVROLIN_EML::SetDefaults()
{
    m_ID = 0;
    m_CONID = 0;
    m_ACCID = 0;
    m_RECORDS = 0;
    // Whole seconds, as the journal has always kept them. The wall clock's fields are local time: they are
    // stored as they are, not taken for an instant and moved into the zone once more.
    const QDateTime now = localWallClockNow();
    m_RECEIVED = QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()), Qt::LocalTime);
    m_FROM.clear();
    m_TO.clear();
    m_SUBJECT.clear();
    m_FILE.clear();
    m_MUID.clear();
    m_MSGID.clear();
    m_TEXT.fill(QString());
    m_INT.fill(0);
    m_MEMO0.clear();
}

void CTAVROLIN_EML::DoFieldExchange(FieldExchange& fx)
{
    fx.field(QStringLiteral("ID"), m_ID);
    fx.field(QStringLiteral("CONID"), m_CONID);
    fx.field(QStringLiteral("ACCID"), m_ACCID);
    fx.field(QStringLiteral("RECORDS"), m_RECORDS);
    fx.field(QStringLiteral("RECEIVED"), m_RECEIVED);
    fx.textField(QStringLiteral("FROM"), m_FROM);
    fx.textField(QStringLiteral("TO"), m_TO);
    fx.textField(QStringLiteral("SUBJECT"), m_SUBJECT);
    fx.textField(QStringLiteral("FILE"), m_FILE);
    fx.textField(QStringLiteral("MUID"), m_MUID);
    fx.textField(QStringLiteral("MSGID"), m_MSGID);
    fx.textFields("TEXT", m_TEXT);
    fx.fields("INT", m_INT);
    fx.field(QStringLiteral("MEMO0"), m_MEMO0);
}
