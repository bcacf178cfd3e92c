#pragma once

#include "app/CommandLine.h"
#include "app/InstanceLock.h"
#include "app/ProgramVersion.h"

// The process's start: decides from the switches and the instance locks whether this process runs one
// command-line import, hands over to a running instance, or opens the main window.
class CTavrolinApp
{
public:
    static constexpr int kVersionMajor = kProgramVersionMajor;
    static constexpr int kVersionMinor = kProgramVersionMinor;
    static constexpr int kVersionBuild = kProgramVersionBuild;

    // Returns the process exit code.
    int InitInstance(const CommandLine& commandLine);

private:
    int runCommandLine(const CommandLine& commandLine);
    int runWindow(const CommandLine& commandLine);

    InstanceLock m_applicationLock;
    InstanceLock m_commandLineLock;
};
