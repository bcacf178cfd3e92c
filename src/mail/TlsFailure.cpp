#include "mail/TlsFailure.h"

#include <algorithm>
#include <array>

namespace {

struct Mark
{
    TlsFailure kind;
    QLatin1String text;
};

// Most specific first: every mark starts like the plain one.
constexpr std::array kMarks = {
    Mark{TlsFailure::NoTls, QLatin1String("TLS handshake failed (no TLS on this port): ")},
    Mark{TlsFailure::Untrusted, QLatin1String("TLS handshake failed (untrusted certificate): ")},
    Mark{TlsFailure::HostName, QLatin1String("TLS handshake failed (host name mismatch): ")},
    Mark{TlsFailure::Other, QLatin1String("TLS handshake failed: ")},
};

// OpenSSL's words for a first record that is no TLS record, such as a server's plain greeting.
bool isPlainTextAnswer(const QString& libraryText)
{
    return libraryText.contains(QLatin1String("wrong version number"))
           || libraryText.contains(QLatin1String("packet length too long"))
           || libraryText.contains(QLatin1String("unknown protocol"));
}

bool anyOf(const QList<QSslError>& errors, bool (*test)(const QSslError&))
{
    return std::any_of(errors.begin(), errors.end(), test);
}

}  // namespace

bool IsUntrustedChainError(const QSslError& error)
{
    switch (error.error()) {
    case QSslError::UnableToGetIssuerCertificate:
    case QSslError::UnableToGetLocalIssuerCertificate:
    case QSslError::UnableToVerifyFirstCertificate:
    case QSslError::SelfSignedCertificate:
    case QSslError::SelfSignedCertificateInChain:
    case QSslError::CertificateUntrusted:
        return true;
    default:
        return false;
    }
}

TlsFailure ClassifyTlsFailure(const QList<QSslError>& errors, const QString& libraryText)
{
    // The name first: with a CA file of the user's, the chain's errors come beside it even where the file
    // trusts the chain (it is checked only when they come alone).
    if (anyOf(errors, [](const QSslError& e) { return e.error() == QSslError::HostNameMismatch; }))
        return TlsFailure::HostName;
    if (anyOf(errors, IsUntrustedChainError))
        return TlsFailure::Untrusted;
    if (errors.isEmpty() && isPlainTextAnswer(libraryText))
        return TlsFailure::NoTls;
    return TlsFailure::Other;
}

QString TlsFailureText(TlsFailure kind, const QString& libraryText)
{
    const auto mark = std::find_if(kMarks.begin(), kMarks.end(), [kind](const Mark& m) { return m.kind == kind; });
    return mark->text + libraryText;
}

std::optional<std::pair<TlsFailure, QString>> ParseTlsFailureText(const QString& text)
{
    for (const Mark& mark : kMarks) {
        const qsizetype at = text.indexOf(mark.text);
        if (at >= 0)
            return std::pair{mark.kind, text.mid(at + mark.text.size())};
    }
    return std::nullopt;
}
