#pragma once

#include "base/Result.h"

#include <QList>
#include <QSslCertificate>
#include <QString>

// CAs that are trusted on top of the system's store. The system's CAs stay with the TLS library, which
// looks one up when a chain needs it; a chain the system does not trust is then checked against these
// and the system's folder: up to a trusted CA, valid now, for a TLS server, for the host name the user
// gave, and at the configured security level.
class ExtraAuthorities
{
public:
    static Result<ExtraAuthorities> fromFile(const QString& path);

    bool trust(const QList<QSslCertificate>& chain, const QString& host) const;

private:
    explicit ExtraAuthorities(QList<QSslCertificate> authorities) : m_authorities(std::move(authorities)) {}

    QList<QSslCertificate> m_authorities;
};
