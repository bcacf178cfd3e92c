/*
 * Starts the built program with /silent in a copy of the test's environment whose XDG_RUNTIME_DIR
 * is the given folder, waits up to two minutes, and turns the result into text: empty on a normal
 * exit with code 0, otherwise a message.
 */
#include "support/ScheduledImport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

QString RunScheduledImport(const QString& runtimeFolder)
{
    const auto privateFolder = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    // The folder is made and then narrowed to its owner, as the XDG rules expect of a runtime
    // folder; if either step fails, the program is never started.
    if (!QDir().mkpath(runtimeFolder) || !QFile::setPermissions(runtimeFolder, privateFolder))
        return QStringLiteral("no runtime folder ") + runtimeFolder;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(TAVROLIN_BINARY_DIR "/tavrolin"), {QStringLiteral("/silent")});
    if (!process.waitForFinished(120000)) {
        // After a timeout the child is killed and waited for before the QProcess goes out of
        // scope.
        process.kill();
        process.waitForFinished();
        return QStringLiteral("the import did not end");
    }
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return {};
    return QStringLiteral("exit %1: %2").arg(process.exitCode()).arg(QString::fromLocal8Bit(process.readAll()));
}
