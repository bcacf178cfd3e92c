#include "mail/ExtraAuthorities.h"
#include "mail/MailSocket.h"
#include "support/CoreApplication.h"
#include "support/FakeMailServer.h"
#include "support/TestCa.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTemporaryDir>

#include <unistd.h>

#include <memory>

namespace {

constexpr int kWaitMs = 5000;

// Serves TLS at once with the server certificate of a test CA (the certificate alone, no chain): for a
// client that upgrades a plain connection nothing else is sent first.
std::unique_ptr<FakeMailServer> tlsServer(const TestCa& ca)
{
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(ca.certFile(), QSsl::Pem);
    QFile keyFile(ca.keyFile());
    if (certificates.size() != 1 || !keyFile.open(QIODevice::ReadOnly))
        return nullptr;
    const QSslKey key(&keyFile, QSsl::Ec);
    if (key.isNull())
        return nullptr;
    return std::make_unique<FakeMailServer>([certificate = certificates.first(), key](FakeMailServer::Connection& c) {
        QSslSocket tls;
        if (!tls.setSocketDescriptor(::dup(c.descriptor())))
            return;
        tls.setLocalCertificate(certificate);
        tls.setPrivateKey(key);
        tls.startServerEncryption();
        if (!tls.waitForEncrypted(kWaitMs))
            return;
        tls.write("+OK encrypted\r\n");
        tls.waitForBytesWritten(kWaitMs);
        tls.waitForReadyRead(kWaitMs);  // until the client closes
    });
}

// A folder of the form the TLS library reads a CA from by its subject's hash.
bool addToHashedFolder(const QString& folder, const QString& caFile)
{
    const Result<QByteArray> hash = TestCa::run(QStringLiteral("openssl"),
                                                {QStringLiteral("x509"), QStringLiteral("-hash"), QStringLiteral("-noout"),
                                                 QStringLiteral("-in"), caFile});
    return hash && QFile::copy(caFile, folder + QLatin1Char('/') + QString::fromLatin1(hash->trimmed()) + QStringLiteral(".0"));
}

// Servers with a certificate for "localhost" alone: reaching one as 127.0.0.1 must fail the name check,
// so a check against the resolved address instead of the name the user gave would show. The CA file's
// authorities are checked apart from the system's, so each of its refusals is a case of its own. The
// system's folder is the one SSL_CERT_DIR names, with the intermediate CA's root in it or not.
TEST(MailSocketTls, VerifiesTheHostNameGivenForImplicitTlsAndStartTls)
{
    ensureCoreApplication();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString localhost = QStringLiteral("DNS:localhost");
    auto ca = TestCa::create(folder.filePath(QStringLiteral("ca")), localhost);
    ASSERT_TRUE(ca.ok()) << ca.error().toStdString();
    auto other = TestCa::create(folder.filePath(QStringLiteral("other")), localhost);
    ASSERT_TRUE(other.ok()) << other.error().toStdString();
    auto weak = TestCa::create(folder.filePath(QStringLiteral("weak")), localhost, TestCa::Shape::WeakKey);
    ASSERT_TRUE(weak.ok()) << weak.error().toStdString();
    auto chained = TestCa::create(folder.filePath(QStringLiteral("chained")), localhost, TestCa::Shape::Intermediate);
    ASSERT_TRUE(chained.ok()) << chained.error().toStdString();
    const QString emptySystem = folder.filePath(QStringLiteral("system-empty"));
    const QString rootSystem = folder.filePath(QStringLiteral("system-root"));
    ASSERT_TRUE(QDir().mkpath(emptySystem) && QDir().mkpath(rootSystem));
    ASSERT_TRUE(addToHashedFolder(rootSystem, chained->caFile()));

    const auto server = tlsServer(*ca);
    const auto weakServer = tlsServer(*weak);
    const auto chainedServer = tlsServer(*chained);
    ASSERT_TRUE(server && weakServer && chainedServer);

    const struct
    {
        const char* name;
        const FakeMailServer& server;
        QString host;
        bool startTls;
        TlsOptions tls;
        QString systemFolder;
        bool accepted;
    } cases[] = {
        {"implicit TLS, matching name", *server, QStringLiteral("localhost"), false, {ca->caFile(), true}, emptySystem, true},
        {"implicit TLS, address not in the certificate", *server, QStringLiteral("127.0.0.1"), false, {ca->caFile(), true}, emptySystem, false},
        {"STARTTLS, matching name", *server, QStringLiteral("localhost"), true, {ca->caFile(), true}, emptySystem, true},
        {"STARTTLS, address not in the certificate", *server, QStringLiteral("127.0.0.1"), true, {ca->caFile(), true}, emptySystem, false},
        {"untrusted authority", *server, QStringLiteral("localhost"), false, {}, emptySystem, false},
        {"CA file of another authority", *server, QStringLiteral("localhost"), false, {other->caFile(), true}, emptySystem, false},
        {"STARTTLS, CA file of another authority", *server, QStringLiteral("localhost"), true, {other->caFile(), true}, emptySystem, false},
        {"CA key below the security level", *weakServer, QStringLiteral("localhost"), false, {weak->caFile(), true}, emptySystem, false},
        {"intermediate CA in the file, its root in the system folder", *chainedServer, QStringLiteral("localhost"), false,
         {chained->intermediateFile(), true}, rootSystem, true},
        {"intermediate CA in the file, its root nowhere", *chainedServer, QStringLiteral("localhost"), false,
         {chained->intermediateFile(), true}, emptySystem, false},
        {"verification turned off", *server, QStringLiteral("127.0.0.1"), true, {QString(), false}, emptySystem, true},
    };
    const QByteArray savedSystemFolder = qgetenv("SSL_CERT_DIR");
    for (const auto& c : cases) {
        qputenv("SSL_CERT_DIR", QFile::encodeName(c.systemFolder));
        MailSocket socket;
        socket.setTimeouts(kWaitMs, kWaitMs);
        Status status = socket.connectToHost(c.host, c.server.port(), !c.startTls, c.tls);
        if (status && c.startTls)
            status = socket.startTls();
        if (!c.accepted) {
            EXPECT_FALSE(status.ok()) << c.name;
            EXPECT_TRUE(status.error().startsWith(QStringLiteral("TLS handshake failed"))) << c.name << ": "
                                                                                           << status.error().toStdString();
            EXPECT_FALSE(socket.isOpen()) << c.name;
            continue;
        }
        ASSERT_TRUE(status.ok()) << c.name << ": " << status.error().toStdString();
        EXPECT_TRUE(socket.isEncrypted()) << c.name;
        auto line = socket.readLine(100);
        ASSERT_TRUE(line.ok()) << c.name << ": " << line.error().toStdString();
        EXPECT_EQ(*line, "+OK encrypted") << c.name;
        socket.close();
    }
    if (savedSystemFolder.isNull())
        qunsetenv("SSL_CERT_DIR");
    else
        qputenv("SSL_CERT_DIR", savedSystemFolder);
}

// The CA file's check matches a host name in its ASCII form, as the handshake's own check does.
TEST(ExtraAuthoritiesTest, MatchesAnInternationalHostNameInItsAsciiForm)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    auto ca = TestCa::create(folder.path(), QStringLiteral("DNS:xn--bcher-kva.example"));
    ASSERT_TRUE(ca.ok()) << ca.error().toStdString();
    const Result<ExtraAuthorities> extra = ExtraAuthorities::fromFile(ca->caFile());
    ASSERT_TRUE(extra.ok()) << extra.error().toStdString();
    const QList<QSslCertificate> chain = QSslCertificate::fromPath(ca->certFile(), QSsl::Pem);
    EXPECT_TRUE(extra->trust(chain, QStringLiteral("b\u00fccher.example")));
    EXPECT_TRUE(extra->trust(chain, QStringLiteral("xn--bcher-kva.example")));
    EXPECT_FALSE(extra->trust(chain, QStringLiteral("bucher.example")));
}

} // namespace
