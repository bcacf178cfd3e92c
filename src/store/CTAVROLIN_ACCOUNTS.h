#pragma once

#include "store/ConfigRecordset.h"
#include "store/ServerType.h"

#include <array>
#include <optional>

// Record set of TAVROLIN_ACCOUNTS (50 columns).
class CTAVROLIN_ACCOUNTS : public ConfigRecordset
{
public:
    explicit CTAVROLIN_ACCOUNTS(ConfigDatabase& database);

    int m_ID = 0;
    int m_TYPE = 0;
    QString m_EMAIL;
    int m_MODE = 0;
    int m_SERVERTYPE = 0;
    QString m_SERVER;
    int m_Port = 0;
    QByteArray m_USER;  // stored text of the encrypted user name
    QByteArray m_PASS;  // stored text of the encrypted password
    int m_MAXMSG = 0;
    std::array<QString, 10> m_TEXT;
    std::array<int, 10> m_INT{};
    std::array<QByteArray, 10> m_MEMO;
    std::array<QDateTime, 10> m_DATE;  // invalid = NULL

    // SERVERTYPE as the enum; empty for a value outside it, which no run takes.
    std::optional<ServerType> serverType() const;
    // TYPE 0 is a mail account, the only kind a run imports from.
    bool isMailAccount() const { return m_TYPE == 0; }

protected:
    void DoFieldExchange(FieldExchange& fx) override;
    void SetDefaults() override;
    int& IdField() override { return m_ID; }
};
