#include "support/TestCa.h"

#include <QDir>
#include <QFile>
#include <QProcess>

Result<QByteArray> TestCa::run(const QString& program, const QStringList& arguments, int timeoutMs)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(timeoutMs))
        return Result<QByteArray>::failure(QStringLiteral("%1 did not start: %2").arg(program, process.errorString()));
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        return Result<QByteArray>::failure(QStringLiteral("%1 did not finish in time").arg(program));
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return Result<QByteArray>::failure(QStringLiteral("%1 %2 failed: %3")
                                               .arg(program, arguments.join(QLatin1Char(' ')),
                                                    QString::fromLocal8Bit(process.readAllStandardError())));
    return process.readAllStandardOutput();
}

Result<TestCa> TestCa::create(const QString& folder, const QString& subjectAltName)
{
    if (!QDir().mkpath(folder))
        return Result<TestCa>::failure(QStringLiteral("cannot create %1").arg(folder));
    TestCa ca(folder);
    const QString dir = folder + QLatin1Char('/');
    {
        QFile ext(dir + QStringLiteral("server.ext"));
        if (!ext.open(QIODevice::WriteOnly))
            return Result<TestCa>::failure(QStringLiteral("cannot write %1").arg(ext.fileName()));
        ext.write("basicConstraints=CA:FALSE\n"
                  "keyUsage=critical,digitalSignature,keyEncipherment\n"
                  "extendedKeyUsage=serverAuth\n"
                  "subjectAltName=" + subjectAltName.toUtf8() + "\n");
    }
    const QString openssl = QStringLiteral("openssl");
    const QStringList ecKey{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                            QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    const QList<QStringList> steps{
        QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ecKey
            + QStringList{QStringLiteral("-keyout"), dir + QStringLiteral("ca.key"), QStringLiteral("-out"), ca.caFile(),
                          QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                          QStringLiteral("/CN=Tavrolin Test CA"), QStringLiteral("-addext"),
                          QStringLiteral("basicConstraints=critical,CA:TRUE"), QStringLiteral("-addext"),
                          QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")},
        QStringList{QStringLiteral("req")} + ecKey
            + QStringList{QStringLiteral("-keyout"), ca.keyFile(), QStringLiteral("-out"), dir + QStringLiteral("server.csr"),
                          QStringLiteral("-subj"), QStringLiteral("/CN=localhost")},
        QStringList{QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), dir + QStringLiteral("server.csr"),
                    QStringLiteral("-CA"), ca.caFile(), QStringLiteral("-CAkey"), dir + QStringLiteral("ca.key"),
                    QStringLiteral("-CAcreateserial"), QStringLiteral("-out"), ca.certFile(), QStringLiteral("-days"),
                    QStringLiteral("2"), QStringLiteral("-extfile"), dir + QStringLiteral("server.ext")},
    };
    for (const QStringList& step : steps) {
        if (auto done = run(openssl, step); !done)
            return Result<TestCa>(done.status());
    }
    return ca;
}
