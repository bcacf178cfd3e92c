#include "startup/TavrolinApp.h"

#include "app/AppSettings.h"
#include "app/ShowWindowChannel.h"
#include "app/Version.h"
#include "base/LanguageTexts.h"
#include "base/LogSink.h"
#include "base/MessageBox.h"
#include "base/TextFormat.h"
#include "engine/RunControl.h"
#include "startup/LoadSettings.h"
#include "startup/StopSignals.h"
#include "startup/WindowModule.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

InstanceLock acquireWithin(const char* name, std::chrono::milliseconds patience)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        InstanceLock lock = InstanceLock::acquire(name);
        if (lock.held() || std::chrono::steady_clock::now() >= deadline)
            return lock;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// One line on stderr and in the log: the log may be what cannot be written.
void reportToScheduler(AppSettings& settings, const QString& why)
{
    std::fprintf(stderr, "tavrolin: %s\n", why.toUtf8().constData());
    settings.AddLogLine(why);
}

// A window instance or another import runs: import nothing, and say so where a scheduler's user looks.
int refuseSecondInstance(const CommandLine& commandLine)
{
    AppSettings& settings = appSettings();
    LoadLogFolder(settings);
    settings.AddLogLine(QStringLiteral("Another instance of the program runs; this import does nothing."));
    if (!commandLine.noTray)
        ShowWindowChannel::sendShow();
    return ExitCode::kDone;
}

// The data folder's lock not had: held by an import with another runtime folder, which works on the same
// data and does the work, or not to be taken at all (lockError).
int refuseDataFolder(AppSettings& settings, const QString& lockError)
{
    if (!lockError.isEmpty()) {
        reportToScheduler(settings, QStringLiteral("The data folder cannot be used: ") + lockError);
        return ExitCode::kCouldNotRun;
    }
    settings.AddLogLine(QStringLiteral("Another import uses the data folder; nothing imported."));
    return ExitCode::kDone;
}

void logImportStart(AppSettings& settings, int conId)
{
    if (conId != -1)
        settings.AddLogLine(formatText(QStringLiteral("%s Dravik Tavrolin %d.%d.%d /silent /conid=%d"),
                                       {lang(1400), Version::kMajor, Version::kMinor, Version::kBuild, conId}));
    else
        settings.AddLogLine(formatText(QStringLiteral("%s Dravik Tavrolin %d.%d.%d /silent"),
                                       {lang(1400), Version::kMajor, Version::kMinor, Version::kBuild}));
}

}  // namespace

CTavrolinApp::CTavrolinApp(int& argc, char** argv)
    : m_argc(argc), m_argv(argv), m_core(std::make_unique<QCoreApplication>(argc, argv))
{
}

CTavrolinApp::~CTavrolinApp() = default;

int CTavrolinApp::InitInstance(const CommandLine& commandLine)
{
    installLogSink(&appSettings());
    return commandLine.silent ? runCommandLine(commandLine) : runWindow(commandLine);
}

int CTavrolinApp::runCommandLine(const CommandLine& commandLine)
{
    m_applicationLock = InstanceLock::acquire(InstanceLock::kApplication);
    if (!m_applicationLock.held())
        return refuseSecondInstance(commandLine);
    // A window start holds the command-line lock for a moment while it probes: wait that moment out, but
    // never import without the lock.
    m_commandLineLock = acquireWithin(InstanceLock::kCommandLine, std::chrono::seconds(2));
    if (!m_commandLineLock.held()) {
        std::fprintf(stderr, "tavrolin: the command-line lock is held by another process; nothing imported\n");
        return ExitCode::kCouldNotRun;
    }

    AppSettings& settings = appSettings();
    settings.change([](SettingsValues& values) { values.m_bSilent = true; });
    if (LoadSettings(settings))
        return ExitCode::kCouldNotRun;  // the load has said why
    QString lockError;
    m_dataFolderLock = InstanceLock::acquireInFolder(settings.values().m_strDataFolder, &lockError);
    if (!m_dataFolderLock.held())
        return refuseDataFolder(settings, lockError);

    const int conId = commandLine.conId;
    logImportStart(settings, conId);

    RunControl runs(settings, RunControl::DataFolderLock::HeldByCaller);
    // A service stop ends the run at the next message boundary, as the window's stop button does.
    const StopSignals stopSignals([&settings, &runs](int signal) {
        settings.AddLogLine(QStringLiteral("Stop requested by %1; the run ends after the current message.")
                                .arg(QLatin1String(StopSignals::name(signal))));
        runs.RequestStop();
    });
    if (StopSignals::received() == 0) {
        runs.StartRun(conId);
        if (StopSignals::received() != 0)  // it came while the run started
            runs.RequestStop();
    }
    runs.WaitForRunEnd();

    if (commandLine.sleep) {
        settings.AddLogLine(QStringLiteral("Sleep 10 sec"));
        std::this_thread::sleep_for(std::chrono::seconds(10));
    }
    const bool failed = runs.connectionFailed();
    if (failed)
        reportToScheduler(settings, QStringLiteral("At least one connection failed; see the activity log."));
    settings.AddLogLine(lang(1432));
    return failed ? ExitCode::kConnectionFailed : ExitCode::kDone;
}

int CTavrolinApp::runWindow(const CommandLine& commandLine)
{
    AppSettings& settings = appSettings();
    settings.change([&](SettingsValues& values) { values.m_bAutoMode = commandLine.autoMode; });
    {
        InstanceLock probe = InstanceLock::acquire(InstanceLock::kCommandLine);
        if (!probe.held()) {
            if (!commandLine.autoMode)
                ShowMessageBox(QStringLiteral("The program is currently running in command line mode.\n"
                                              "Please wait till the current operation was completed."),
                               QStringLiteral("Dravik Tavrolin"), MessageIcon::Information);
            return 0;
        }
    }
    m_applicationLock = InstanceLock::acquire(InstanceLock::kApplication);
    if (!m_applicationLock.held()) {
        ShowWindowChannel::sendShow();
        return 0;
    }
    return runMainWindow(commandLine.autoMode);
}

int CTavrolinApp::runMainWindow(bool autoMode)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "tavrolin: no display for the window; run imports with /silent\n");
        return 1;
    }
    // The browser engine sets itself up when the widget application starts: no application may exist
    // while its library loads.
    m_core.reset();
    const Result<WindowEntry> window = LoadWindowModule();
    if (!window) {
        std::fprintf(stderr, "tavrolin: %s\n", window.error().toUtf8().constData());
        return 1;
    }
    return (*window)(&m_argc, m_argv, autoMode);
}
