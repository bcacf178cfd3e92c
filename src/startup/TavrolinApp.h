#pragma once

#include "app/CommandLine.h"
#include "app/InstanceLock.h"

#include <QCoreApplication>

#include <memory>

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
};
