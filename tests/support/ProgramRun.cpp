/*
 * Runs a program to its end in the given folder. Its stdout and stderr are merged into one text,
 * which becomes the output and, on failure, the error.
 */
#include "ProgramRun.h"

#include <QProcess>

bool RunProgram(const QString& program, const QStringList& arguments, const QString& folder, QString& error,
                QString* output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) {
        error = program + QStringLiteral(": cannot start");
        return false;
    }
    // With stdin closed, a program that reads input sees its end instead of waiting.
    process.closeWriteChannel();
    process.waitForFinished(120000);
    const QString text = QString::fromLocal8Bit(process.readAll());
    if (output)
        *output = text;
    // A crash or a non-zero exit code is a failure; the text is returned either way.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        error = program + QStringLiteral(" failed: ") + text;
        return false;
    }
    return true;
}
