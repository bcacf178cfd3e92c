#include "app/CommandLine.h"
#include "startup/TavrolinApp.h"

#include <QApplication>
#include <QCoreApplication>

#include <memory>

int main(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine commandLine = CommandLine::parse(arguments);
    // The command-line import needs no display.
    std::unique_ptr<QCoreApplication> application;
    if (commandLine.silent)
        application = std::make_unique<QCoreApplication>(argc, argv);
    else
        application = std::make_unique<QApplication>(argc, argv);
    CTavrolinApp app;
    return app.InitInstance(commandLine);
}
