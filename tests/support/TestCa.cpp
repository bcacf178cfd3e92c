/*
 * Makes a throwaway certificate chain by running openssl as a child process for each step. create
 * writes the two extension files, builds a list of openssl argument lists (a self-signed root,
 * then for each issued certificate a request followed by its signing), and runs them in order
 * through run. Order matters because each signing step reads the key and certificate an earlier
 * step wrote. The returned TestCa holds only its folder; its accessors name the files those steps
 * produce.
 */
#include "support/TestCa.h"

#include <QDir>
#include <QFile>
#include <QProcess>

Result<QByteArray> TestCa::run(const QString& program, const QStringList& arguments, int timeoutMs)
{
    QProcess process;
    process.start(program, arguments);
    // A program that cannot be found fails here with Qt's error text rather than later as a
    // nonzero exit.
    if (!process.waitForStarted(timeoutMs))
        return Result<QByteArray>::failure(QStringLiteral("%1 did not start: %2").arg(program, process.errorString()));
    // With standard input closed, a step that reads it meets end of file instead of blocking until
    // the timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        return Result<QByteArray>::failure(QStringLiteral("%1 did not finish in time").arg(program));
    }
    // A crash or a nonzero exit gives the command line and the error output, as "openssl req -x509
    // ... failed: <stderr>".
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return Result<QByteArray>::failure(QStringLiteral("%1 %2 failed: %3")
                                               .arg(program, arguments.join(QLatin1Char(' ')),
                                                    QString::fromLocal8Bit(process.readAllStandardError())));
    // Only standard output is returned; the error output is read only on failure.
    return process.readAllStandardOutput();
}

Result<TestCa> TestCa::create(const QString& folder, const QString& subjectAltName, Shape shape)
{
    if (!QDir().mkpath(folder))
        return Result<TestCa>::failure(QStringLiteral("cannot create %1").arg(folder));
    // The object exists before any file does, so ca.caFile() can name the root's output path in
    // the first step.
    TestCa ca(folder);
    const QString dir = folder + QLatin1Char('/');
    const auto writeFile = [](const QString& path, const QByteArray& text) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    };
    if (!writeFile(dir + QStringLiteral("server.ext"),
                   "basicConstraints=CA:FALSE\n"
                   "keyUsage=critical,digitalSignature,keyEncipherment\n"
                   "extendedKeyUsage=serverAuth\n"
                   "subjectAltName=" + subjectAltName.toUtf8() + "\n")
        || !writeFile(dir + QStringLiteral("ca.ext"), "basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\n"))
        return Result<TestCa>::failure(QStringLiteral("cannot write the extension files in %1").arg(folder));

    const QStringList ecKey{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                            QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    // Only the root key changes for WeakKey; the server and any intermediate get P-256 keys in
    // every shape.
    const QStringList rootKey = shape == Shape::WeakKey
                                    ? QStringList{QStringLiteral("-newkey"), QStringLiteral("rsa:1024"), QStringLiteral("-nodes")}
                                    : ecKey;
    // Every certificate is valid for two days from its creation.
    const QStringList days{QStringLiteral("-days"), QStringLiteral("2")};
    // A certificate request, then its certificate signed by the issuer's certificate and key.
    const auto issued = [&](const QString& name, const QString& subject, const QString& issuer, const QString& extensions) {
        // For name server and issuer ca this gives req with a new EC key writing server.key and
        // server.csr, then x509 -req signing server.csr with ca.pem and ca.key into server.pem;
        // -CAcreateserial makes the issuer's serial file when none exists.
        return QList<QStringList>{
            QStringList{QStringLiteral("req")} + ecKey
                + QStringList{QStringLiteral("-keyout"), dir + name + QStringLiteral(".key"), QStringLiteral("-out"),
                              dir + name + QStringLiteral(".csr"), QStringLiteral("-subj"), subject},
            QStringList{QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), dir + name + QStringLiteral(".csr"),
                        QStringLiteral("-CA"), dir + issuer + QStringLiteral(".pem"), QStringLiteral("-CAkey"),
                        dir + issuer + QStringLiteral(".key"), QStringLiteral("-CAcreateserial"), QStringLiteral("-out"),
                        dir + name + QStringLiteral(".pem"), QStringLiteral("-extfile"), dir + extensions}
                + days,
        };
    };
    // The root is self-signed in a single req -x509 step that writes ca.key and ca.pem, with its
    // CA extensions given by -addext rather than by ca.ext.
    QList<QStringList> steps{
        QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + rootKey
            + QStringList{QStringLiteral("-keyout"), dir + QStringLiteral("ca.key"), QStringLiteral("-out"), ca.caFile(),
                          QStringLiteral("-subj"), QStringLiteral("/CN=Tavrolin Test CA"), QStringLiteral("-addext"),
                          QStringLiteral("basicConstraints=critical,CA:TRUE"), QStringLiteral("-addext"),
                          QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")}
            + days,
    };
    // Intermediate gives five steps (root, then request and signing for the intermediate, then for
    // the server); the other shapes give three.
    if (shape == Shape::Intermediate) {
        steps += issued(QStringLiteral("intermediate"), QStringLiteral("/CN=Tavrolin Test Intermediate CA"), QStringLiteral("ca"),
                        QStringLiteral("ca.ext"));
        steps += issued(QStringLiteral("server"), QStringLiteral("/CN=localhost"), QStringLiteral("intermediate"),
                        QStringLiteral("server.ext"));
    } else {
        steps += issued(QStringLiteral("server"), QStringLiteral("/CN=localhost"), QStringLiteral("ca"), QStringLiteral("server.ext"));
    }
    for (const QStringList& step : steps) {
        // Steps run in list order, and the first failure ends create, leaving the files already
        // written in the folder.
        if (auto done = run(QStringLiteral("openssl"), step); !done)
            return Result<TestCa>(done.status());
    }
    return ca;
}
