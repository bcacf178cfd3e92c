#pragma once

#include "app/CommandLine.h"
#include "app/InstanceLock.h"

#include <QCoreApplication>

#include <memory>

// Exit codes of the command-line import, for schedulers. A start refused because another instance
// holds the lock ends with kDone: that instance does the work.
namespace ExitCode {
constexpr int kDone = 0;
constexpr int kCouldNotRun = 1;       // no language file, configuration database or usable data folder
constexpr int kConnectionFailed = 3;  // ran, but a connection failed (login, server, target, a message)
}  // namespace ExitCode

// The process's start: decides from the switches and the instance locks whether this process runs one
// command-line import, hands over to a running instance, or opens the main window.
class CTavrolinApp
{
public:
    // The role's checks run under a plain core application, so that an import or a refused start needs
    // no display; the window replaces it with a widget application.
    CTavrolinApp(int& argc, char** argv);
    ~CTavrolinApp();

    // Returns the process exit code.
    int InitInstance(const CommandLine& commandLine);

private:
    int runCommandLine(const CommandLine& commandLine);
    int runWindow(const CommandLine& commandLine);
    int runMainWindow(bool autoMode);

    int& m_argc;
    char** m_argv;
    std::unique_ptr<QCoreApplication> m_core;
    InstanceLock m_applicationLock;
    InstanceLock m_commandLineLock;
    InstanceLock m_dataFolderLock;
};
