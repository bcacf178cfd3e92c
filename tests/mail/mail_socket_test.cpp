#include "mail/MailSocket.h"
#include "support/CoreApplication.h"
#include "support/FakeMailServer.h"
#include "support/TestCa.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

constexpr int kWaitMs = 5000;

// A server with a certificate for "localhost" alone: reaching it as 127.0.0.1 must fail the name check,
// so a check against the resolved address instead of the name the user gave would show. The CA file's
// authorities are checked apart from the system's, so each of its refusals is a case of its own.
TEST(MailSocketTls, VerifiesTheHostNameGivenForImplicitTlsAndStartTls)
{
    ensureCoreApplication();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    auto ca = TestCa::create(folder.path(), QStringLiteral("DNS:localhost"));
    ASSERT_TRUE(ca.ok()) << ca.error().toStdString();
    QTemporaryDir otherFolder;
    ASSERT_TRUE(otherFolder.isValid());
    auto other = TestCa::create(otherFolder.path(), QStringLiteral("DNS:localhost"));
    ASSERT_TRUE(other.ok()) << other.error().toStdString();
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(ca->certFile(), QSsl::Pem);
    ASSERT_EQ(certificates.size(), 1);
    QFile keyFile(ca->keyFile());
    ASSERT_TRUE(keyFile.open(QIODevice::ReadOnly));
    const QSslKey key(&keyFile, QSsl::Ec);
    ASSERT_FALSE(key.isNull());

    // The server speaks TLS at once: for a client that upgrades a plain connection nothing else is sent first.
    FakeMailServer server([&](FakeMailServer::Connection& c) {
        QSslSocket tls;
        if (!tls.setSocketDescriptor(::dup(c.descriptor())))
            return;
        tls.setLocalCertificate(certificates.first());
        tls.setPrivateKey(key);
        tls.startServerEncryption();
        if (!tls.waitForEncrypted(kWaitMs))
            return;
        tls.write("+OK encrypted\r\n");
        tls.waitForBytesWritten(kWaitMs);
        tls.waitForReadyRead(kWaitMs);  // until the client closes
    });

    const struct
    {
        const char* name;
        QString host;
        bool startTls;
        TlsOptions tls;
        bool accepted;
    } cases[] = {
        {"implicit TLS, matching name", QStringLiteral("localhost"), false, {ca->caFile(), true}, true},
        {"implicit TLS, address not in the certificate", QStringLiteral("127.0.0.1"), false, {ca->caFile(), true}, false},
        {"STARTTLS, matching name", QStringLiteral("localhost"), true, {ca->caFile(), true}, true},
        {"STARTTLS, address not in the certificate", QStringLiteral("127.0.0.1"), true, {ca->caFile(), true}, false},
        {"untrusted authority", QStringLiteral("localhost"), false, {}, false},
        {"CA file of another authority", QStringLiteral("localhost"), false, {other->caFile(), true}, false},
        {"STARTTLS, CA file of another authority", QStringLiteral("localhost"), true, {other->caFile(), true}, false},
        {"verification turned off", QStringLiteral("127.0.0.1"), true, {QString(), false}, true},
    };
    for (const auto& c : cases) {
        MailSocket socket;
        socket.setTimeouts(kWaitMs, kWaitMs);
        Status status = socket.connectToHost(c.host, server.port(), !c.startTls, c.tls);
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
}

} // namespace
