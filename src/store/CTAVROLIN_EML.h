#pragma once

#include "store/ConfigRecordset.h"

#include <array>

// Record set of the message journal TAVROLIN_EML (18 columns).
class CTAVROLIN_EML : public ConfigRecordset
{
public:
    explicit CTAVROLIN_EML(ConfigDatabase& database);

    int m_ID = 0;
    int m_CONID = 0;
    int m_ACCID = 0;
    int m_RECORDS = 0;
    QDateTime m_RECEIVED;  // local time; the current time in a new object
    QString m_FROM;
    QString m_TO;
    QString m_SUBJECT;
    QString m_FILE;
    QString m_MUID;
    QString m_MSGID;
    std::array<QString, 3> m_TEXT;
    std::array<int, 3> m_INT{};
    QByteArray m_MEMO0;

protected:
    void DoFieldExchange(FieldExchange& fx) override;
    void SetDefaults() override;
    int& IdField() override { return m_ID; }
};
