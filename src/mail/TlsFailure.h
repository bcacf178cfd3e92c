#pragma once

#include <QList>
#include <QSslError>
#include <QString>

#include <optional>
#include <utility>

// What a failed TLS handshake came to, in the terms a user can act on.
enum class TlsFailure {
    Other,
    NoTls,      // the peer answered in plain text: a port without TLS
    Untrusted,  // the chain leads to no trusted CA (self-signed, unknown issuer)
    HostName,   // the certificate is made out for another name
};

// Whether the error only says that the chain leads to no CA the system trusts.
bool IsUntrustedChainError(const QSslError& error);

// The kind of a failed handshake from its certificate errors and the library's text.
TlsFailure ClassifyTlsFailure(const QList<QSslError>& errors, const QString& libraryText);

// The error text of a failed handshake: a fixed English mark of the kind, then the library's text, so
// that the runs and the account test can put the kind into words of the user's language.
QString TlsFailureText(TlsFailure kind, const QString& libraryText);

// The kind and the library's text of such an error text; none for any other text.
std::optional<std::pair<TlsFailure, QString>> ParseTlsFailureText(const QString& text);
