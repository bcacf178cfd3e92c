/*
 * Starts the built program as a child process in a temporary home and judges it by its exit code,
 * its stderr and the day's log it writes. runProgram drives imports and short window starts to
 * their end within one minute, while startWindow leaves a window running and waits until the log
 * shows its n-th window start. StartupTest writes a language file in which each slot used reads
 * "#N", so log lines are matched by slot number and not by wording. Locks taken in the test
 * process play other instances, and the parameterized suites cover a silent session bus, a broken
 * window module, starts that cannot run, and unreadable settings or language files.
 */
#include "app/ComputerName.h"
#include "app/InstanceLock.h"
#include "base/LanguageTexts.h"
#include "base/UniqueFd.h"
#include "support/LoopbackPorts.h"
#include "support/TempHome.h"
#include "support/VncKeyboard.h"
#include "support/XvfbServer.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStringEncoder>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <functional>
#include <tuple>

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// exitCode -100 means the program did not end within the minute (or never started) and was killed;
// -101 means it ended by a signal or a crash.
struct RunResult
{
    int exitCode = -100;
    QString errorOutput;
};

// Runs the program for a minute at most; whileRunning, when given, is called every 200 ms until it ends.
RunResult runProgram(const QStringList& arguments, const QString& program = QStringLiteral(TAVROLIN_BINARY_DIR "/tavrolin"),
                     const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                     const std::function<void()>& inChild = {}, const std::function<void()>& whileRunning = {})
{
    QProcess process;
    process.setProcessEnvironment(environment);
    // The modifier runs in the child after fork and before exec, where the tests drop
    // capabilities.
    if (inChild)
        process.setChildProcessModifier(inChild);
    process.start(program, arguments);
    bool ended = false;
    // Each pass waits at most 200 ms; the loop ends when the process finishes, is no longer
    // running, or after 60000 ms.
    for (QDeadlineTimer deadline(60000); !ended && process.state() != QProcess::NotRunning && !deadline.hasExpired();) {
        ended = process.waitForFinished(200);
        if (!ended && whileRunning)
            whileRunning();
    }
    RunResult result;
    // On timeout the child is killed and reaped, and the result keeps -100 and an empty error
    // output.
    if (!ended) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -101;
    // Read only after the process ended, so stderr is complete.
    result.errorOutput = QString::fromUtf8(process.readAllStandardError());
    return result;
}

class StartupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Slot N reads "#N", so the lines do not depend on wording.
        m_home.writeFile("res/english.lang", "0069=#69\n0070=#70\n1300=#1300\n1304=#1304\n1400=#1400\n1401=#1401\n"
                                             "1359=#1359\n1403=#1403\n1405=#1405\n1432=#1432\n");
    }

    // The program's data folder under the temporary home's data home; tests build database and log
    // paths from it.
    QString dataFolder() const { return m_home.dataHome() + "/Dravik Tavrolin/"; }
    // The log file is data folder/logs/<computer name>/<today as yyyy-MM-dd>.txt; a missing file
    // reads as an empty string, so counts on it give zero.
    QString todaysLog() const
    {
        QFile file(dataFolder() + "logs/" + GetComputerNameString() + "/"
                   + QDate::currentDate().toString("yyyy-MM-dd") + ".txt");
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Starts a window offscreen and waits until it is the n-th window start of the day's log.
    ::testing::AssertionResult startWindow(QProcess& window, const QStringList& arguments, int n = 1,
                                           const QString& runtimeFolder = {},
                                           QProcessEnvironment environment = QProcessEnvironment::systemEnvironment())
    {
        // Offscreen needs no display, so the window starts on any test machine.
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        // An empty runtimeFolder keeps the inherited XDG_RUNTIME_DIR.
        if (!runtimeFolder.isEmpty())
            environment.insert("XDG_RUNTIME_DIR", runtimeFolder);
        return startWindowIn(window, environment, arguments, n);
    }

    ::testing::AssertionResult startWindowIn(QProcess& window, const QProcessEnvironment& environment,
                                             const QStringList& arguments, int n = 1)
    {
        window.setProcessEnvironment(environment);
        window.start(QStringLiteral(TAVROLIN_BINARY_DIR "/tavrolin"), arguments);
        if (!window.waitForStarted())
            return ::testing::AssertionFailure() << "the window did not start";
        // Counts start lines with no option after the version, which every window start in these
        // tests writes, with or without /auto; an import's line carries /silent and does not
        // count.
        const auto started = [this] { return todaysLog().count(" #1400 Dravik Tavrolin 5.0.0\n"); };
        // Polls up to 100 times at 100 ms, about ten seconds; on failure the message carries the
        // whole log.
        for (int i = 0; i < 100 && started() < n; ++i)
            QThread::msleep(100);
        if (started() < n)
            return ::testing::AssertionFailure() << todaysLog().toStdString();
        return ::testing::AssertionSuccess();
    }

    TempHome m_home;
};

TEST_F(StartupTest, SilentRunCreatesFoldersAndLogsStartAndEnd)
{
    const RunResult result = runProgram({"/silent"});
    ASSERT_EQ(result.exitCode, 0) << result.errorOutput.toStdString();
    const QString ini = m_home.configHome() + "/Dravik/Tavrolin/config.ini";
    EXPECT_TRUE(QFileInfo::exists(ini));
    // config.ini must be readable by neither group nor others.
    EXPECT_EQ(QFileInfo(ini).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    EXPECT_TRUE(QFileInfo(dataFolder() + "eml/" + GetComputerNameString()).isDir());
    const QStringList lines = todaysLog().split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines.first().endsWith(" #1400 Dravik Tavrolin 5.0.0 /silent")) << lines.first().toStdString();
    EXPECT_TRUE(lines.last().endsWith(" #1432"));
    EXPECT_TRUE(lines.contains(lines[lines.size() - 2]));
}

TEST_F(StartupTest, ConnectionIdAppearsInStartLine)
{
    // The "--" forms with any case work as the "/" forms do, and a conid of -1 is left out of the
    // start line.
    ASSERT_EQ(runProgram({"--SILENT", "--conid=42"}).exitCode, 0);
    EXPECT_TRUE(todaysLog().contains(" #1400 Dravik Tavrolin 5.0.0 /silent /conid=42\n"));
    ASSERT_EQ(runProgram({"/silent", "/conid=-1"}).exitCode, 0);
    EXPECT_TRUE(todaysLog().contains(" #1400 Dravik Tavrolin 5.0.0 /silent\n"));
}

TEST_F(StartupTest, SecondImportWhileOneRunsDoesNothing)
{
    // Holding the application lock in the test process plays a running instance: the import exits
    // 0, and the log holds one line and no end line. After release, a run reaches its end line.
    InstanceLock running = InstanceLock::acquire(InstanceLock::kApplication);
    ASSERT_TRUE(running.held());
    const RunResult result = runProgram({"/silent", "/notray"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(todaysLog().count('\n'), 1) << todaysLog().toStdString();
    EXPECT_TRUE(todaysLog().endsWith(" Another instance of the program runs; this import does nothing.\n"))
        << todaysLog().toStdString();
    running.release();
    EXPECT_EQ(runProgram({"/silent"}).exitCode, 0);
    EXPECT_TRUE(todaysLog().contains(" #1432\n"));
}

// A session bus that takes every connection and never says a word, as a hung bus does. The kernel completes
// each connection into the listening queue: to a client that is a bus that accepted it and stays silent.
class SilentBus
{
public:
    // The name is cut to fit sun_path with room for the terminating zero, which the zeroed address
    // already holds; the socket listens with a backlog of 64 and never accepts.
    explicit SilentBus(const QString& path)
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        std::memcpy(address.sun_path, name.constData(), size_t(std::min<qsizetype>(name.size(), sizeof address.sun_path - 1)));
        m_listener.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        // True only when both bind and listen succeed; if socket fails, bind on the invalid
        // descriptor fails as well.
        m_listening = ::bind(m_listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0
                      && ::listen(m_listener.get(), 64) == 0;
    }
    bool listening() const { return m_listening; }

private:
    UniqueFd m_listener;
    bool m_listening = false;
};

struct SilentBusCase
{
    const char* name;
    bool atRuntimeFolder;  // else named by DBUS_SESSION_BUS_ADDRESS
};

class StartupSilentBus : public StartupTest, public ::testing::WithParamInterface<SilentBusCase>
{};

// The window on a real display comes up without the bus, and says why; it never waits on the bus.
TEST_P(StartupSilentBus, TheWindowComesUpWithoutItAndSaysWhy)
{
    // Only slots 1333 and 1400 have texts here; 1333 takes the bus address through %s, so the log
    // shows which address the window tried.
    m_home.writeFile("res/english.lang", "1333=#1333 %s\n1400=#1400\n");
    XvfbServer display;
    const Status started = display.start();
    ASSERT_TRUE(started.ok()) << started.error().toStdString();
    const QString runtime = m_home.path() + "/runtime";
    ASSERT_TRUE(QDir().mkpath(runtime));
    // Owner-only permissions, as a runtime folder has.
    ASSERT_TRUE(QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    // The runtimeFolder case puts the socket at runtime/bus, found through XDG_RUNTIME_DIR; the
    // named case puts it elsewhere and names it in DBUS_SESSION_BUS_ADDRESS.
    const QString socket = GetParam().atRuntimeFolder ? runtime + "/bus" : m_home.path() + "/silent-bus";
    SilentBus bus(socket);
    ASSERT_TRUE(bus.listening());

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("DISPLAY", QString::fromLatin1(display.display()));
    environment.insert("XDG_RUNTIME_DIR", runtime);
    // The inherited address is dropped, so the silent socket is the only bus the window can find.
    environment.remove("DBUS_SESSION_BUS_ADDRESS");
    if (!GetParam().atRuntimeFolder)
        environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + socket);
    QElapsedTimer clock;
    clock.start();
    QProcess window;
    ASSERT_TRUE(startWindowIn(window, environment, {}));
    // The whole start, up to the log's start line, must take under five seconds.
    EXPECT_LT(clock.elapsed(), 5000);
    // The runtimeFolder case logs the bare socket path, the named case the full "unix:path="
    // address.
    EXPECT_TRUE(todaysLog().contains(" #1333 " + (GetParam().atRuntimeFolder ? socket : "unix:path=" + socket) + "\n"))
        << todaysLog().toStdString();
    window.terminate();
    EXPECT_TRUE(window.waitForFinished(20000));
}

// Each test's name ends with the case's name, for example ".../named".
INSTANTIATE_TEST_SUITE_P(Addresses, StartupSilentBus,
                         ::testing::Values(SilentBusCase{"named", false}, SilentBusCase{"runtimeFolder", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartupTest, WindowStartWhileImportRuns)
{
    // Holding the command-line lock plays a running import: an /auto start exits 0, and a plain
    // window start exits 0 with a note on stderr.
    InstanceLock import = InstanceLock::acquire(InstanceLock::kCommandLine);
    ASSERT_TRUE(import.held());
    EXPECT_EQ(runProgram({"/auto"}).exitCode, 0);
    const RunResult shown = runProgram({});
    EXPECT_EQ(shown.exitCode, 0);
    EXPECT_TRUE(shown.errorOutput.contains("running in command line mode"));
}

TEST_F(StartupTest, WindowInstanceShowsItselfWhenStartedAgain)
{
    QProcess window;
    ASSERT_TRUE(startWindow(window, {"/auto"}));

    // A second window start and an import both find the window: they ask it to show itself and end.
    EXPECT_EQ(runProgram({}).exitCode, 0);
    EXPECT_EQ(runProgram({"/silent"}).exitCode, 0);
    // Offscreen there is no notification area, so the window's "already running" notice goes to the log.
    for (int i = 0; i < 50 && todaysLog().count(" #1304\n") < 2; ++i)
        QThread::msleep(100);
    EXPECT_EQ(todaysLog().count(" #1304\n"), 2) << todaysLog().toStdString();
    EXPECT_FALSE(todaysLog().contains(" #1432\n"));  // the import did not run
    window.terminate();
    window.waitForFinished(10000);
}

// A window started in another runtime folder (another login, a test) is another instance: it leaves the
// first one's channel alone, so that a start in the first one's environment still shows it.
TEST_F(StartupTest, AWindowOfAnotherRuntimeFolderLeavesTheChannelAlone)
{
    QProcess first;
    ASSERT_TRUE(startWindow(first, {"/auto"}));

    // The second window gets its own owner-only runtime folder; n is 2 because the log already
    // holds the first window's start line.
    const QString otherRuntime = m_home.path() + "/other-runtime";
    ASSERT_TRUE(QDir().mkpath(otherRuntime));
    ASSERT_TRUE(QFile::setPermissions(otherRuntime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QProcess second;
    ASSERT_TRUE(startWindow(second, {}, 2, otherRuntime));
    second.terminate();
    ASSERT_TRUE(second.waitForFinished(10000));

    // After the second window ended, a start in the first's environment must still reach the
    // first: exactly one #1304.
    EXPECT_EQ(runProgram({}).exitCode, 0);
    for (int i = 0; i < 50 && !todaysLog().contains(" #1304\n"); ++i)
        QThread::msleep(100);
    EXPECT_EQ(todaysLog().count(" #1304\n"), 1) << todaysLog().toStdString();
    first.terminate();
    first.waitForFinished(10000);
}

// As root the browser engine would end the process at once unless its sandbox is off: the window turns it
// off itself and says so in the log, and it then runs as any window does.
TEST_F(StartupTest, AsRootTheWindowRunsWithoutTheEnginesSandbox)
{
    // Runs only with effective user id 0.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removed so the window itself must turn the engine's sandbox off; the test then expects slot
    // 1359 in the log.
    environment.remove("QTWEBENGINE_DISABLE_SANDBOX");
    QProcess window;
    ASSERT_TRUE(startWindow(window, {"/auto"}, 1, {}, environment));
    EXPECT_TRUE(todaysLog().contains(" #1359\n"))
        << todaysLog().toStdString();
    // Its event loop answers a second start.
    EXPECT_EQ(runProgram({}).exitCode, 0);
    for (int i = 0; i < 50 && !todaysLog().contains(" #1304\n"); ++i)
        QThread::msleep(100);
    EXPECT_TRUE(todaysLog().contains(" #1304\n")) << todaysLog().toStdString();
    window.terminate();
    ASSERT_TRUE(window.waitForFinished(20000));
    // SIGTERM ends the process by the signal, so QProcess reports CrashExit with the signal number
    // as exit code.
    EXPECT_EQ(window.exitStatus(), QProcess::CrashExit) << window.readAllStandardError().toStdString();
    EXPECT_EQ(window.exitCode(), SIGTERM);
}

// A service stop closes the window as the tray's Exit does, and the process then ends by the signal.
TEST_F(StartupTest, AStopSignalClosesTheWindowLikeItsExit)
{
    // Only slots 1400 and 1405 have texts; the stop must log 1405 besides its own note.
    m_home.writeFile("res/english.lang", "1400=#1400\n1405=#1405\n");
    QProcess window;
    ASSERT_TRUE(startWindow(window, {"/auto"}));
    window.terminate();
    ASSERT_TRUE(window.waitForFinished(20000));
    EXPECT_EQ(window.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(window.exitCode(), SIGTERM);
    EXPECT_TRUE(todaysLog().contains("Stop requested by SIGTERM; the window closes.\n")) << todaysLog().toStdString();
    EXPECT_TRUE(todaysLog().contains(" #1405\n")) << todaysLog().toStdString();
}

// An import loads no widget or browser library: the window's are in a module that only a window start
// opens.
TEST_F(StartupTest, AnImportLoadsNoWindowLibrary)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // LD_DEBUG=files makes the dynamic loader trace each library it opens to stderr; libQt6Core in
    // the trace shows the trace works, so a missing name means that library was not loaded.
    environment.insert("LD_DEBUG", "files");
    const RunResult import = runProgram({"/silent"}, QStringLiteral(TAVROLIN_BINARY_DIR "/tavrolin"), environment);
    EXPECT_EQ(import.exitCode, 0);
    ASSERT_TRUE(import.errorOutput.contains("libQt6Core")) << "the loader's trace is missing";
    for (const char* library : {"libQt6Gui", "libQt6Widgets", "libQt6WebEngine", "tavrolin-window"})
        EXPECT_FALSE(import.errorOutput.contains(library)) << library;
}

// A window start whose module is missing, damaged or of another build ends with one line on stderr and
// runs none of it.
struct WindowModuleCase
{
    const char* name;
    // Sets up the module file at the given path and returns false if it cannot; the Missing case
    // places nothing.
    std::function<bool(const QString& modulePath)> place;
    const char* errorText;
};

class StartupWindowModule : public StartupTest, public ::testing::WithParamInterface<WindowModuleCase>
{
};

TEST_P(StartupWindowModule, ExitsOneAndSaysWhy)
{
    const QString folder = m_home.path() + "/bin";
    ASSERT_TRUE(QDir().mkpath(folder));
    // The program is copied into a folder of its own, so the module beside it is the one the case
    // places.
    ASSERT_TRUE(QFile::copy(QStringLiteral(TAVROLIN_BINARY_DIR "/tavrolin"), folder + "/tavrolin"));
    ASSERT_TRUE(GetParam().place(folder + "/tavrolin-window.so"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    const RunResult window = runProgram({}, folder + "/tavrolin", environment);
    EXPECT_EQ(window.exitCode, 1);
    EXPECT_TRUE(window.errorOutput.startsWith("tavrolin: The window module ")) << window.errorOutput.toStdString();
    EXPECT_TRUE(window.errorOutput.contains(GetParam().errorText)) << window.errorOutput.toStdString();
    // One newline in all: the single line the start writes to stderr.
    EXPECT_EQ(window.errorOutput.count('\n'), 1) << window.errorOutput.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartupWindowModule,
    ::testing::Values(
        WindowModuleCase{"Missing", [](const QString&) { return true; }, " is missing."},
        WindowModuleCase{"NotALibrary",
                         [](const QString& path) {
                             QFile file(path);
                             // False if the file cannot be opened or written.
                             return file.open(QIODevice::WriteOnly) && file.write("not a library") > 0;
                         },
                         "cannot be loaded: "},
        WindowModuleCase{"OfAnotherBuild",
                         [](const QString& path) { return QFile::copy(QStringLiteral(OTHER_WINDOW_MODULE), path); },
                         "belongs to another build of the program."}),
    [](const ::testing::TestParamInfo<WindowModuleCase>& info) { return std::string(info.param.name); });

TEST_F(StartupTest, MissingLanguageFileEndsWithMessage)
{
    // A LANGFILE that names no file in the resource folder ends the import with exit 1.
    m_home.writeFile("config/Dravik/Tavrolin/config.ini", "[CONFIG]\nLANGFILE=klingon.lang\n");
    const RunResult missing = runProgram({"/silent"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.errorOutput.contains("Language file not found or damaged.")) << missing.errorOutput.toStdString();

    // A name that climbs out of the resource folder is refused with the same message.
    m_home.writeFile("config/Dravik/Tavrolin/config.ini", "[CONFIG]\nLANGFILE=../../etc/passwd\n");
    EXPECT_TRUE(runProgram({"/silent"}).errorOutput.contains("Language file not found or damaged."));

    // Damaged around a text of ours, the file still serves: a broken character, a text of format directives.
    QStringEncoder utf16(QStringEncoder::Utf16LE);
    // 18 bytes of a damaged line with format directives, then UTF-16LE text giving slot 1400 the
    // text "%n". The log expects "%n" as written, so a text's directives are printed, not
    // expanded.
    m_home.writeFile("res/english.lang",
                     QByteArray("\xFF\xFE\x00\xD8garbage%s%n%d\n", 18) + QByteArray(utf16(QStringLiteral("\n1400=%n\n"))));
    m_home.writeFile("config/Dravik/Tavrolin/config.ini", "[CONFIG]\n");
    EXPECT_EQ(runProgram({"/silent"}).exitCode, 0);
    EXPECT_TRUE(todaysLog().contains(" %n Dravik Tavrolin 5.0.0 /silent\n")) << todaysLog().toStdString();
}

// An import that cannot run at all exits 1 and says why in one line on stderr, for the scheduler.
struct CannotRunCase
{
    const char* name;
    // Prepares the home before the run; the data folder is passed for the case that needs it.
    std::function<void(const TempHome& home, const QString& dataFolder)> prepare;
    const char* errorLine;
};

class StartupCannotRun : public StartupTest, public ::testing::WithParamInterface<CannotRunCase>
{
};

TEST_P(StartupCannotRun, ExitsOneWithOneLineOnStderr)
{
    GetParam().prepare(m_home, dataFolder());
    const RunResult result = runProgram({"/silent"});
    EXPECT_EQ(result.exitCode, 1) << result.errorOutput.toStdString();
    const QStringList lines = result.errorOutput.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1) << result.errorOutput.toStdString();
    // The line starts with the program's name and a colon, then carries the case's text.
    EXPECT_TRUE(lines.first().startsWith("tavrolin: ")) << lines.first().toStdString();
    EXPECT_TRUE(lines.first().contains(GetParam().errorLine)) << lines.first().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartupCannotRun,
    ::testing::Values(
        CannotRunCase{"MissingLanguageFile",
                      [](const TempHome& home, const QString&) {
                          home.writeFile("config/Dravik/Tavrolin/config.ini", "[CONFIG]\nLANGFILE=klingon.lang\n");
                      },
                      "Language file not found or damaged. Please re-install the software."},
        CannotRunCase{"ConfigurationDatabaseIsNoDatabase",
                      [](const TempHome& home, const QString&) {
                          // 8192 bytes of 'x' where the database belongs; the start line then
                          // reads slots 70 and 69 as "#70: #69".
                          home.writeFile("data/Dravik Tavrolin/tavrolin.db", QByteArray(8192, 'x'));
                      },
                      "#70: #69"},
        CannotRunCase{"DataFolderBelowAFile",
                      [](const TempHome& home, const QString&) {
                          home.writeFile("plain-file", "x");
                          // DATA lies below a regular file, so that folder cannot be made.
                          home.writeFile("config/Dravik/Tavrolin/config.ini",
                                         ("[CONFIG]\nDATA=" + home.path() + "/plain-file/data\n").toUtf8());
                      },
                      "#70: #69"},
        CannotRunCase{"DataFolderLockCannotBeMade",
                      [](const TempHome&, const QString& dataFolder) {
                          // A folder where the lock file belongs, so the lock cannot be created.
                          QDir().mkpath(dataFolder + InstanceLock::kDataFolderLock);
                      },
                      "The data folder cannot be used: "}),
    [](const ::testing::TestParamInfo<CannotRunCase>& info) { return std::string(info.param.name); });

// Root reads any file: the child gives up the capabilities that pass over file permissions (from the
// bounding set, or the program would regain them), so that a file of mode 0000 is as unreadable to it as
// to any user.
void withoutFileAccessOverride()
{
    // Runs in the child before exec: both capabilities leave the bounding set, and if either drop
    // fails the child exits 120, so the case fails and does not pass on a file root could still
    // read. Without root it does nothing.
    if (::geteuid() == 0
        && (::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) != 0
            || ::prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) != 0))
        ::_exit(120);
}

// A window start on Qt's VNC platform, so that the test can answer the start's message box with Return.
RunResult runWindowAnsweringItsBox(const std::function<void()>& inChild)
{
    // A free loopback port for the VNC platform, which the keyboard then connects to.
    const quint16 port = freeLoopbackPort();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", QStringLiteral("vnc:port=%1").arg(port));
    // Silences the platform's debug and warning notes, so stderr holds only the program's own
    // line.
    environment.insert("QT_LOGGING_RULES", "default.debug=false;default.warning=false");  // the platform's notes
    // The box shows a moment after the platform's server starts: Return until the program ends.
    VncKeyboard keyboard;
    // Called every 200 ms: it connects once the server is up, then presses Return on each pass
    // until the program ends.
    return runProgram({}, QStringLiteral(TAVROLIN_BINARY_DIR "/tavrolin"), environment, inChild, [&] {
        if (keyboard.connected() || keyboard.connectTo(port))
            keyboard.pressReturn();
    });
}

// A settings file or language file that exists but cannot serve ends the start, an import's and a
// window's, with exit code 1 and one line on stderr, before any data folder is used. Before, an unreadable
// config.ini read as empty (a new, empty data folder instead of its DATA) and a language file without any
// text gave a program without texts.
enum class Start { Import, Window };

struct UnreadableInputCase
{
    const char* name;
    std::function<bool(const TempHome& home)> prepare;
    // Compared with the end of the stderr line after %1 is replaced by the home's path.
    QString errorLine;  // its end; %1: the temporary home
    std::function<void()> inChild = {};
};

class StartupRefusesUnreadableInput : public StartupTest,
                                      public ::testing::WithParamInterface<std::tuple<UnreadableInputCase, Start>>
{
};

TEST_P(StartupRefusesUnreadableInput, ExitsOneWithOneLineOnStderr)
{
    const auto& [input, start] = GetParam();
    // The DATA folder that settingsWithData writes; neither it nor the default data folder may
    // receive a database.
    const QString chosenData = m_home.path() + "/chosen-data/";
    ASSERT_TRUE(input.prepare(m_home));
    const RunResult result =
        start == Start::Import
            ? runProgram({"/silent"}, QStringLiteral(TAVROLIN_BINARY_DIR "/tavrolin"),
                         QProcessEnvironment::systemEnvironment(), input.inChild)
            : runWindowAnsweringItsBox(input.inChild);
    EXPECT_EQ(result.exitCode, 1) << result.errorOutput.toStdString();
    const QStringList lines = result.errorOutput.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1) << result.errorOutput.toStdString();
    EXPECT_TRUE(lines.first().startsWith("tavrolin: Critical Error: ")) << lines.first().toStdString();
    // Example: settingsError("not a file") with a home of /tmp/h must end
    // "/tmp/h/config/.../config.ini: not a file".
    EXPECT_TRUE(lines.first().endsWith(input.errorLine.arg(m_home.path()))) << lines.first().toStdString();
    EXPECT_FALSE(QFile::exists(dataFolder() + "tavrolin.db"));
    EXPECT_FALSE(QFile::exists(chosenData + "tavrolin.db"));
}

const QString kSettingsFile = QStringLiteral("config/Dravik/Tavrolin/config.ini");

bool writeSettings(const TempHome& home, const QByteArray& content)
{
    home.writeFile(kSettingsFile, content);
    // True only when the whole content reached the file, so a short write fails the preparation.
    return QFileInfo(home.path() + "/" + kSettingsFile).size() == content.size();
}

QByteArray settingsWithData(const TempHome& home, qsizetype size)
{
    const QByteArray content = "[CONFIG]\nDATA=" + QFile::encodeName(home.path()) + "/chosen-data/\n";
    // Pads with ';' to exactly size bytes; with size 100 the DATA header plus semicolons make 100
    // bytes.
    return content + QByteArray(size - content.size(), ';');
}

bool placeSettings(const TempHome& home, const std::function<bool(const QByteArray& path)>& make)
{
    QDir().mkpath(home.path() + "/config/Dravik/Tavrolin");
    // Parent folders are made first; make then creates the special file at the encoded path.
    return make(QFile::encodeName(home.path() + "/" + kSettingsFile));
}

QString settingsError(const char* why)
{
    return QStringLiteral("The settings file cannot be read: %1/config/Dravik/Tavrolin/config.ini: ") + why;
}

QString languageError(const char* why)
{
    return QStringLiteral("Language file not found or damaged. Please re-install the software. %1/res/english.lang: ") + why;
}

std::string startName(const ::testing::TestParamInfo<std::tuple<UnreadableInputCase, Start>>& info)
{
    // Yields names such as "SettingsFileIsAFolder_Window".
    return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) == Start::Import ? "_Import" : "_Window");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartupRefusesUnreadableInput,
    ::testing::Combine(
        ::testing::Values(
            UnreadableInputCase{"SettingsFileLargerThanItsBound",
                                [](const TempHome& home) { return writeSettings(home, settingsWithData(home, 1024 * 1024 + 1)); },
                                settingsError("larger than 1048576 bytes")},
            UnreadableInputCase{"SettingsFileIsAFolder",
                                [](const TempHome& home) {
                                    return placeSettings(home, [](const QByteArray& path) { return ::mkdir(path, 0700) == 0; });
                                },
                                settingsError("not a file")},
            UnreadableInputCase{"SettingsFileIsAFifo",
                                [](const TempHome& home) {
                                    return placeSettings(home, [](const QByteArray& path) { return ::mkfifo(path, 0600) == 0; });
                                },
                                settingsError("not a file")},
            UnreadableInputCase{"SettingsFileIsADevice",
                                [](const TempHome& home) {
                                    // A symlink to /dev/null: followed, it is a device, refused as
                                    // not a file.
                                    return placeSettings(home, [](const QByteArray& path) { return ::symlink("/dev/null", path) == 0; });
                                },
                                settingsError("not a file")},
            UnreadableInputCase{"SettingsFileWithoutPermission",
                                [](const TempHome& home) {
                                    // Mode 0000; withoutFileAccessOverride keeps a root run from
                                    // reading it anyway.
                                    return writeSettings(home, settingsWithData(home, 100))
                                           && QFile::setPermissions(home.path() + "/" + kSettingsFile, {});
                                },
                                settingsError("Permission denied"), withoutFileAccessOverride},
            UnreadableInputCase{"LanguageFileEmpty",
                                [](const TempHome& home) {
                                    home.writeFile("res/english.lang", {});
                                    return writeSettings(home, settingsWithData(home, 100));
                                },
                                languageError("no text could be read")},
            UnreadableInputCase{"LanguageFileOfRandomBytes",
                                [](const TempHome& home) {
                                    // The fixed seed 29 gives the same 64 KiB on every run: 16384
                                    // random 32-bit words.
                                    QRandomGenerator random(29);
                                    QByteArray bytes(64 * 1024, '\0');
                                    random.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
                                    home.writeFile("res/english.lang", bytes);
                                    return writeSettings(home, settingsWithData(home, 100));
                                },
                                languageError("no text could be read")}),
        ::testing::Values(Start::Import, Start::Window)),
    startName);

// What can be read serves: a settings file at its bound keeps its DATA, one of garbage without [CONFIG] gives
// every key its default. (A language file with only some texts, as an older translation, is the fixture's.)
TEST_F(StartupTest, ReadableSettingsFilesKeepTheProfileRules)
{
    // A file exactly at the bound is read, so its DATA sends the database to chosen-data and not
    // to the default folder.
    ASSERT_TRUE(writeSettings(m_home, settingsWithData(m_home, 1024 * 1024)));
    RunResult result = runProgram({"/silent"});
    EXPECT_EQ(result.exitCode, 0) << result.errorOutput.toStdString();
    EXPECT_TRUE(QFile::exists(m_home.path() + "/chosen-data/tavrolin.db"));
    EXPECT_FALSE(QFile::exists(dataFolder() + "tavrolin.db"));

    // 31 bytes with a null byte, bytes that are not UTF-8 and no [CONFIG]; its DATA is ignored and
    // the database goes to the default folder.
    ASSERT_TRUE(writeSettings(m_home, QByteArray("\x00\xFF[[[=\n=\nDATA=/nowhere\n\x80garbage", 31)));
    result = runProgram({"/silent"});
    EXPECT_EQ(result.exitCode, 0) << result.errorOutput.toStdString();
    EXPECT_TRUE(QFile::exists(dataFolder() + "tavrolin.db"));
}

TEST_F(StartupTest, AnImportOfTheSameDataFolderWithAnotherRuntimeFolderDoesNothing)
{
    ASSERT_EQ(runProgram({"/silent"}).exitCode, 0);  // makes the data folder
    QString error;
    // Held here as an import started with another XDG_RUNTIME_DIR would hold it.
    InstanceLock other = InstanceLock::acquireInFolder(dataFolder(), &error);
    ASSERT_TRUE(other.held()) << error.toStdString();
    const RunResult result = runProgram({"/silent", "/notray"});
    EXPECT_EQ(result.exitCode, 0) << result.errorOutput.toStdString();
    EXPECT_TRUE(todaysLog().contains("Another import uses the data folder; nothing imported.\n")) << todaysLog().toStdString();
    EXPECT_EQ(todaysLog().count(" #1432\n"), 1);
}

TEST_F(StartupTest, LanguageFileNameKeepsItsCase)
{
    // A file name with a capital letter is found as written, and its texts are used.
    m_home.writeFile("res/Custom.lang", "1400=#C1400\n1432=#C1432\n");
    m_home.writeFile("config/Dravik/Tavrolin/config.ini", "[CONFIG]\nLANGFILE=Custom.lang\n");
    const RunResult result = runProgram({"/silent"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_FALSE(result.errorOutput.contains("Language file not found")) << result.errorOutput.toStdString();
    EXPECT_TRUE(todaysLog().contains(" #C1432\n")) << todaysLog().toStdString();
}

TEST_F(StartupTest, AnInvalidKeyPieceIsLogged)
{
    // "short" is logged as an invalid piece; the log is deleted before the valid piece's run, so
    // the check sees only that run.
    m_home.writeFile("config/Dravik/Tavrolin/config.ini", "[CONFIG]\nCIPHERPIECE=short\n");
    ASSERT_EQ(runProgram({"/silent"}).exitCode, 0);
    EXPECT_TRUE(todaysLog().contains("CIPHERPIECE in config.ini is not a valid key piece")) << todaysLog().toStdString();

    m_home.writeFile("config/Dravik/Tavrolin/config.ini", "[CONFIG]\nCIPHERPIECE=a-valid-piece-of-text\n");
    QFile::remove(dataFolder() + "logs/" + GetComputerNameString() + "/" + QDate::currentDate().toString("yyyy-MM-dd") + ".txt");
    ASSERT_EQ(runProgram({"/silent"}).exitCode, 0);
    EXPECT_FALSE(todaysLog().contains("CIPHERPIECE"));
}

TEST_F(StartupTest, NoImportWithoutTheCommandLineLock)
{
    // What a window start probing at that moment holds, here for longer than the import waits.
    InstanceLock probe = InstanceLock::acquire(InstanceLock::kCommandLine);
    ASSERT_TRUE(probe.held());
    const RunResult result = runProgram({"/silent", "/notray"});
    EXPECT_NE(result.exitCode, 0);
    EXPECT_TRUE(result.errorOutput.contains("command-line lock")) << result.errorOutput.toStdString();
    EXPECT_TRUE(todaysLog().isEmpty());
}

}  // namespace

namespace {

TEST(StartupLanguage, ShippedFilesGiveEnglishAndGermanLines)
{
    // Each shipped file gets a fresh home; the texts loaded from the same file must give the start
    // and end lines, and the end text must not be empty, or the check would match any line.
    for (const char* file : {"english.lang", "deutsch.lang"}) {
        SCOPED_TRACE(file);
        TempHome home;
        home.installShippedResources();
        home.writeFile("config/Dravik/Tavrolin/config.ini", QByteArray("[CONFIG]\nLANGFILE=") + file + "\n");
        ASSERT_EQ(runProgram({"/silent"}).exitCode, 0);
        QFile log(home.dataHome() + "/Dravik Tavrolin/logs/" + GetComputerNameString() + "/"
                  + QDate::currentDate().toString("yyyy-MM-dd") + ".txt");
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(log.readAll());
        LanguageTexts texts;
        ASSERT_TRUE(texts.LoadLanguageFile(home.resDir() + "/" + file));
        EXPECT_TRUE(text.contains(" " + texts.text(1400) + " Dravik Tavrolin 5.0.0 /silent\n")) << text.toStdString();
        EXPECT_TRUE(text.contains(" " + texts.text(1432) + "\n"));
        EXPECT_FALSE(texts.text(1432).isEmpty());
    }
}

}  // namespace
