#pragma once

#include "store/ConfigRecordset.h"
#include "store/OldMessageRule.h"

#include <array>

// Record set of TAVROLIN_CONNECTS (52 columns), also used on TAVROLIN_EXPORT of an export file.
class CTAVROLIN_CONNECTS : public ConfigRecordset
{
public:
    explicit CTAVROLIN_CONNECTS(ConfigDatabase& database);

    // Light: only ID, MODE, NAME, ENABLED and ACCOUNTID are read; the rest keep their defaults. Light
    // sets are for lists and are not updated.
    bool m_bLight = false;

    int m_ID = 0;
    int m_MODE = 0;
    QString m_NAME;
    int m_ENABLED = 0;
    int m_ACCOUNTID = -1;
    QByteArray m_FILTER;         // stored text of the filter TaggedText
    QByteArray m_ODBC;           // stored text of the encrypted target connection string
    QString m_TABLE;
    QByteArray m_FIELDS;         // stored text of the field map TaggedText
    QByteArray m_SAMPLEMESSAGE;  // stored text of the sample message
    int m_OLDMSG = 0;
    QString m_OLDFOLDER;
    std::array<QString, 10> m_TEXT;  // TEXT0: IMAP source folder
    std::array<int, 10> m_INT{};     // INT0: 1 = keep no .eml copy
    std::array<QByteArray, 10> m_MEMO;
    std::array<QDateTime, 10> m_DATE;

    // The columns a run interprets, read as what they mean.
    // OLDMSG; a value outside the three rules keeps the message.
    OldMessageRule oldMessageRule() const;
    // INT0 1 means "no .eml copy".
    bool keepsEmlCopy() const { return m_INT[0] != 1; }
    // TEXT0, the IMAP folder the run reads (as stored; see NamedSourceFolder).
    const QString& sourceFolder() const { return m_TEXT[0]; }

protected:
    void DoFieldExchange(FieldExchange& fx) override;
    void SetDefaults() override;
    int& IdField() override { return m_ID; }
};

// Copies every column except ID from source to target (byte columns whole).
void CopyConnectRecord(const CTAVROLIN_CONNECTS& source, CTAVROLIN_CONNECTS& target);
