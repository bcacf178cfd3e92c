/*
 * Tests the autostart entry written into the temporary home's config folder. Program paths with
 * blanks, quotes, percent signs, shell characters, tabs and newlines must survive the Exec line
 * and read back unchanged, and the Exec line must be quoted and escaped as the desktop entry
 * format asks. Setting replaces the entry, clearing removes it, and Hidden or a turned-off flag in
 * the desktop entry group counts as not set. The last test has GLib's gio tool launch the entry
 * and checks the arguments the program gets. Each test gets a fresh TempHome through the fixture.
 */
#include "app/Autostart.h"
#include "app/DesktopExec.h"
#include "support/TempHome.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

namespace {

class Autostart : public ::testing::Test
{
protected:
    // The single entry path every test reads; the folder listing test checks that SetAutostart
    // writes only this file.
    QString entry() const { return m_home.configHome() + "/autostart/dravik-tavrolin.desktop"; }
    QByteArray entryText() const
    {
        QFile file(entry());
        // A missing or unreadable entry gives empty bytes, so content checks fail rather than
        // error out.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    TempHome m_home;
};

struct ProgramPath
{
    const char* name;
    QString path;
};

// Prints only the case name, so test output stays readable when a path holds a newline or tab.
void PrintTo(const ProgramPath& p, std::ostream* os)
{
    *os << p.name;
}

class ExecLine : public Autostart, public ::testing::WithParamInterface<ProgramPath>
{
};

TEST_P(ExecLine, RoundTripsTheProgramPath)
{
    const QString program = GetParam().path;
    ASSERT_TRUE(SetAutostart(true, program).ok());
    EXPECT_TRUE(IsAutostartSet());
    // The entry text is printed on failure to show how the path was escaped.
    EXPECT_EQ(AutostartCommand(), (QStringList{program, "/auto"})) << entryText().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ExecLine,
    ::testing::Values(ProgramPath{"Plain", "/opt/tavrolin/bin/tavrolin"},
                      ProgramPath{"BlankQuotePercent", "/home/ann/my \"apps\"/100%/tavrolin"},
                      ProgramPath{"DollarBacktickBackslash", "/home/ann/$HOME/`x`/back\\slash/tavrolin"},
                      ProgramPath{"ApostropheTabNewline", "/home/ann/it's\there\nnow/tavrolin"},
                      ProgramPath{"FieldCodeLookalike", "/opt/%f%%u/tavrolin"}),
    [](const ::testing::TestParamInfo<ProgramPath>& info) { return std::string(info.param.name); });

TEST_F(Autostart, ExecLineIsQuotedAndEscapedAsDesktopEntriesRequire)
{
    ASSERT_TRUE(SetAutostart(true, "/a b/\"q\"/100%/$x\\y").ok());
    // Two escape layers show: inside the quotes a quote, dollar or backslash gets a backslash, and
    // each backslash is then doubled for the file's string escaping, while the percent sign is
    // doubled. So the quote gets two backslashes and the single backslash of the path becomes
    // four.
    EXPECT_TRUE(entryText().contains("\nExec=\"/a b/\\\\\"q\\\\\"/100%%/\\\\$x\\\\\\\\y\" /auto\n")) << entryText().toStdString();
    EXPECT_TRUE(entryText().startsWith("[Desktop Entry]\nType=Application\n"));
    EXPECT_EQ(DesktopExec::commandLine({"/usr/bin/tavrolin", "/auto"}), "/usr/bin/tavrolin /auto");
    // split() returns no value for an unclosed quote and for a field code such as %f.
    EXPECT_FALSE(DesktopExec::split("\"open quote /auto").has_value());
    EXPECT_FALSE(DesktopExec::split("/bin/prog %f").has_value());
}

TEST_F(Autostart, SetReplacesClearRemovesHiddenCountsAsNotSet)
{
    EXPECT_FALSE(IsAutostartSet());
    // Clearing when there is no entry still succeeds.
    EXPECT_TRUE(SetAutostart(false).ok());  // nothing to clear

    ASSERT_TRUE(SetAutostart(true, "/old/copy/tavrolin").ok());
    ASSERT_TRUE(SetAutostart(true, "/new/copy/tavrolin").ok());
    EXPECT_EQ(AutostartCommand(), (QStringList{"/new/copy/tavrolin", "/auto"}));
    // The second set overwrote the first: one file, no leftover temporary or hidden file.
    EXPECT_EQ(QDir(m_home.configHome() + "/autostart").entryList(QDir::Files | QDir::Hidden), QStringList{"dravik-tavrolin.desktop"});
    // The entry must not be writable by group or others.
    EXPECT_EQ(QFileInfo(entry()).permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther), 0);

    // An entry of another tool or an older copy counts as set, whatever it starts.
    m_home.writeFile("config/autostart/dravik-tavrolin.desktop", "[Desktop Entry]\nType=Application\nExec=/elsewhere\n");
    EXPECT_TRUE(IsAutostartSet());
    m_home.writeFile("config/autostart/dravik-tavrolin.desktop", "[Desktop Entry]\nExec=/elsewhere\nHidden=true\n");
    EXPECT_FALSE(IsAutostartSet());
    // Hidden=true in another group does not count; only the desktop entry group is read.
    m_home.writeFile("config/autostart/dravik-tavrolin.desktop", "[Desktop Entry]\nExec=/x\n[Other]\nHidden=true\n");
    EXPECT_TRUE(IsAutostartSet());

    ASSERT_TRUE(SetAutostart(false).ok());
    EXPECT_FALSE(QFile::exists(entry()));
    EXPECT_FALSE(IsAutostartSet());
}

struct Entry
{
    const char* name;
    QByteArray text;
    bool set;
};

void PrintTo(const Entry& e, std::ostream* os)
{
    *os << e.name;
}

class AutostartEntry : public Autostart, public ::testing::WithParamInterface<Entry>
{
};

TEST_P(AutostartEntry, CountsAsSetOnlyWhenTheDesktopStartsIt)
{
    // Each case adds its lines after a fixed head of group line and Exec line.
    m_home.writeFile("config/autostart/dravik-tavrolin.desktop", "[Desktop Entry]\nExec=/x\n" + GetParam().text);
    EXPECT_EQ(IsAutostartSet(), GetParam().set);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, AutostartEntry,
    ::testing::Values(Entry{"Plain", "Type=Application\n", true},
                      Entry{"Hidden", "Hidden=true\n", false},
                      Entry{"TurnedOffForGnome", "X-GNOME-Autostart-enabled=false\n", false},
                      Entry{"TurnedOnForGnome", "X-GNOME-Autostart-enabled=true\n", true},
                      Entry{"TurnedOffInAnotherGroup", "[Other]\nX-GNOME-Autostart-enabled=false\n", true}),
    [](const ::testing::TestParamInfo<Entry>& info) { return std::string(info.param.name); });

// GLib, which most session managers use, reads the entry: the program gets started with "/auto".
// GLib checks that the program exists before it expands "%%", so the path here has no '%'.
TEST_F(Autostart, GlibLaunchesTheProgramOfTheEntry)
{
    const QString gio = QStandardPaths::findExecutable("gio");
    if (gio.isEmpty())
        GTEST_SKIP() << "gio is not installed";
    const QString folder = m_home.path() + "/my \"apps\"/$HOME/back\\slash";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString output = m_home.path() + "/arguments.txt";
    const QString program = folder + "/tavrolin";
    QFile script(program);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script writes its own path and arguments one per line to a temporary file, then renames
    // it, so the poll below never reads a half-written result.
    script.write(("#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" + output + ".tmp' && mv '" + output + ".tmp' '" + output + "'\n").toUtf8());
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_TRUE(SetAutostart(true, program).ok());

    QProcess launch;
    // gio returns once the program has started, and the program runs on, hence the poll for the
    // output file.
    launch.start(gio, {"launch", entry()});
    ASSERT_TRUE(launch.waitForFinished(10000));
    EXPECT_EQ(launch.exitCode(), 0) << launch.readAllStandardError().toStdString();
    QElapsedTimer clock;
    clock.start();
    // Polls every 20 ms for up to 10 seconds.
    while (!QFile::exists(output) && clock.elapsed() < 10000)
        QThread::msleep(20);
    QFile result(output);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    // $0 is the program path as written in the entry, followed by the single argument /auto.
    EXPECT_EQ(QString::fromUtf8(result.readAll()), program + "\n/auto\n");
}

}  // namespace
