/*
 * Checks that ClassifyTlsFailure sorts a failed handshake, from its certificate errors and the TLS
 * library's message, into NoTls, Untrusted, HostName or Other. It also checks that TlsFailureText
 * and ParseTlsFailureText carry the kind and the library message into a text and back. Each row
 * builds QSslError values from enum codes, classifies them, then parses the text behind an extra
 * prefix.
 */
#include "mail/TlsFailure.h"
#include "support/ParamName.h"

#include <gtest/gtest.h>

namespace {

struct Handshake
{
    const char* name;
    QList<QSslError::SslError> errors;
    QString libraryText;
    TlsFailure kind;
};

class TlsFailureKind : public ::testing::TestWithParam<Handshake>
{
};

TEST_P(TlsFailureKind, IsTakenFromTheErrorsAndSurvivesTheErrorText)
{
    const Handshake& row = GetParam();
    QList<QSslError> errors;
    for (QSslError::SslError error : row.errors)
        errors << QSslError(error);
    // The rows show the precedence: a host-name mismatch wins over an untrusted certificate. Any
    // other certificate error gives Other, even beside a wrong-version message. With no
    // certificate errors, the two record-level messages give NoTls and a handshake alert gives
    // Other.
    const TlsFailure kind = ClassifyTlsFailure(errors, row.libraryText);
    EXPECT_EQ(int(kind), int(row.kind));

    // The session's text, as a run reads it back behind a prefix of its own.
    const auto parsed = ParseTlsFailureText(QStringLiteral("Connect: ") + TlsFailureText(kind, row.libraryText));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(int(parsed->first), int(row.kind));
    // The library message must come back unchanged, including short ones such as "issuer" or
    // "both".
    EXPECT_EQ(parsed->second, row.libraryText);
}

const QString kPlainAnswer = QStringLiteral("error:0A00010B:SSL routines::wrong version number");

INSTANTIATE_TEST_SUITE_P(
    Handshakes, TlsFailureKind,
    ::testing::Values(
        Handshake{"plain greeting", {}, kPlainAnswer, TlsFailure::NoTls},
        Handshake{"plain answer too long for a record", {}, "error:0A0000C6:SSL routines::packet length too long",
                  TlsFailure::NoTls},
        Handshake{"self-signed", {QSslError::SelfSignedCertificate}, "The certificate is self-signed, and untrusted",
                  TlsFailure::Untrusted},
        Handshake{"unknown issuer", {QSslError::UnableToGetLocalIssuerCertificate}, "issuer", TlsFailure::Untrusted},
        Handshake{"other host name", {QSslError::HostNameMismatch}, "The host name did not match", TlsFailure::HostName},
        Handshake{"self-signed for another name", {QSslError::HostNameMismatch, QSslError::SelfSignedCertificate},
                  "both", TlsFailure::HostName},
        Handshake{"expired", {QSslError::CertificateExpired}, "The certificate has expired", TlsFailure::Other},
        Handshake{"certificate error beside a plain answer", {QSslError::CertificateExpired}, kPlainAnswer,
                  TlsFailure::Other},
        Handshake{"no shared cipher", {}, "error:0A000410:SSL routines::sslv3 alert handshake failure",
                  TlsFailure::Other}),
    [](const ::testing::TestParamInfo<Handshake>& info) { return paramName(info.param.name); });

TEST(TlsFailureText, OtherTextsAreNoHandshakeFailure)
{
    // An ordinary session error text parses to no failure kind.
    EXPECT_FALSE(ParseTlsFailureText(QStringLiteral("Connection closed by the server.")).has_value());
    EXPECT_FALSE(ParseTlsFailureText(QString()).has_value());
}

}  // namespace
