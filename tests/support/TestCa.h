#pragma once

#include "base/Result.h"

#include <QString>

// A throw-away certificate authority and a server certificate signed by it, by default for "localhost"
// and "127.0.0.1", made with the openssl command in a folder of the caller.
class TestCa
{
public:
    enum class Shape {
        Plain,         // the CA signs the server certificate
        WeakKey,       // the same with a CA key of RSA-1024, below the library's default security level
        Intermediate,  // the CA signs an intermediate CA, which signs the server certificate
    };

    static Result<TestCa> create(const QString& folder,
                                 const QString& subjectAltName = QStringLiteral("DNS:localhost,IP:127.0.0.1"),
                                 Shape shape = Shape::Plain);

    QString caFile() const { return m_folder + QStringLiteral("/ca.pem"); }
    QString intermediateFile() const { return m_folder + QStringLiteral("/intermediate.pem"); }
    QString certFile() const { return m_folder + QStringLiteral("/server.pem"); }
    QString keyFile() const { return m_folder + QStringLiteral("/server.key"); }

    // Runs a program to its end; gives its standard output, or its error output on failure.
    static Result<QByteArray> run(const QString& program, const QStringList& arguments, int timeoutMs = 30000);

private:
    explicit TestCa(QString folder) : m_folder(std::move(folder)) {}
    QString m_folder;
};
