/*
 * Tests the INI reader and writer: case-insensitive sections and keys, trimmed values and cut long
 * strings, and defaults for missing, damaged, oversized or non-file paths. It covers the
 * readable() status that tells those cases apart with an error text, and writes that edit the file
 * in place without group or other read permission. Each test writes its file into a fresh
 * temporary folder through write().
 */
#include "app/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

namespace {

class IniFileTest : public ::testing::Test
{
protected:
    QString write(const QByteArray& content)
    {
        const QString path = m_dir.path() + "/config.ini";
        QFile file(path);
        // Truncate so each write() replaces the previous content of the same config.ini.
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(content);
        return path;
    }
    QTemporaryDir m_dir;
};

TEST_F(IniFileTest, ReadsWithProfileRules)
{
    // Mixes a CRLF line end, blanks around value and equals sign, quoted and empty values,
    // lower-case section names and a second section with the same key.
    const IniFile ini(write("; comment\n[config]\r\nlangfile =  deutsch.lang  \nTIMER=15 minutes\nEMPTY=\n"
                            "NEG=-3\nQUOTED=\"a b\"\n[WINDOW]\nTOP=UNK\n[other]\nTIMER=99\n"));
    struct Case
    {
        const char* key;
        QString asString;
        // readInt reads a leading number: 15 from "15 minutes", 0 from text without digits, and
        // the default 7 only for an empty or missing value.
        int asInt;
    };
    const Case cases[] = {
        {"LANGFILE", "deutsch.lang", 0},
        {"TIMER", "15 minutes", 15},
        {"EMPTY", "", 7},   // an empty integer value takes the default
        {"NEG", "-3", -3},
        {"QUOTED", "a b", 0},
        {"MISSING", "default", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(ini.readString("CONFIG", c.key, "default"), c.asString);
        EXPECT_EQ(ini.readInt("CONFIG", c.key, 7), c.asInt);
    }
    // The same key in another section keeps its own value.
    EXPECT_EQ(ini.readInt("OTHER", "TIMER", 0), 99);
}

TEST_F(IniFileTest, MissingOrUnreadableFileGivesDefaults)
{
    const IniFile missing(m_dir.path() + "/nope.ini");
    EXPECT_EQ(missing.readInt("CONFIG", "TRAYNOTIFICATION", 1), 1);
    // Twenty bytes of control, high and bracket characters must give the defaults.
    const IniFile damaged(write(QByteArray("\x00\xFF[[[=\n=\n\x80\x81\x82garbage", 20)));
    EXPECT_EQ(damaged.readString("CONFIG", "LANGFILE", "english.lang"), "english.lang");
    // A folder as the path reads like a missing file.
    const IniFile folder(m_dir.path());
    EXPECT_EQ(folder.readInt("CONFIG", "TIMER", 0), 0);
}

TEST_F(IniFileTest, AnEndlessFileIsReadOnlyUpToItsBound)
{
    // A config.ini that is a link to an endless device: before, it was read until memory ran out.
    const QString path = m_dir.path() + "/config.ini";
    ASSERT_TRUE(QFile::link("/dev/zero", path));
    EXPECT_EQ(IniFile(path).readInt("CONFIG", "TIMER", 7), 7);

    QFile::remove(path);
    // 2 MiB of semicolons push the file past its bound, so even TIMER at the top is not read and
    // the default 0 comes back.
    const IniFile large(write("[CONFIG]\nTIMER=5\n" + QByteArray(2 * 1024 * 1024, ';')));
    EXPECT_EQ(large.readInt("CONFIG", "TIMER", 0), 0);
}

// Whether the file can be read at all: one that exists but cannot be read must not pass for one without
// values, while a readable file with nothing usable keeps the profile rules.
struct ReadableCase
{
    const char* name;
    std::function<bool(const QString& path)> place;
    const char* error;  // nullptr: readable
};

class IniFileReadable : public IniFileTest, public ::testing::WithParamInterface<ReadableCase>
{
};

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

TEST_P(IniFileReadable, TellsAnUnreadableFileFromAnEmptyOne)
{
    const QString path = m_dir.path() + "/config.ini";
    // place returns false when it could not set up the case, which stops the test.
    ASSERT_TRUE(GetParam().place(path));
    const Status readable = IniFile(path).readable();
    if (!GetParam().error) {
        EXPECT_TRUE(readable.ok()) << readable.error().toStdString();
        return;
    }
    ASSERT_FALSE(readable.ok());
    // The error begins with the path, a colon and a space, then the reason.
    EXPECT_TRUE(readable.error().startsWith(path + ": ")) << readable.error().toStdString();
    EXPECT_TRUE(readable.error().contains(GetParam().error)) << readable.error().toStdString();
}

// kBound is 1048576, the size named in the error text; the two bound rows differ by one byte: 9 +
// (kBound - 9) is exactly the bound, 9 + (kBound - 8) one over it.
constexpr int kBound = 1024 * 1024;

INSTANTIATE_TEST_SUITE_P(
    Cases, IniFileReadable,
    ::testing::Values(
        ReadableCase{"Missing", [](const QString&) { return true; }, nullptr},
        ReadableCase{"Empty", [](const QString& path) { return writeBytes(path, {}); }, nullptr},
        ReadableCase{"GarbageWithoutSection",
                     [](const QString& path) { return writeBytes(path, QByteArray("\x00\xFF[[[=\n=\n\x80garbage", 17)); },
                     nullptr},
        ReadableCase{"AtItsBound",
                     [](const QString& path) { return writeBytes(path, "[CONFIG]\n" + QByteArray(kBound - 9, ';')); },
                     nullptr},
        ReadableCase{"LargerThanItsBound",
                     [](const QString& path) { return writeBytes(path, "[CONFIG]\n" + QByteArray(kBound - 8, ';')); },
                     "larger than 1048576 bytes"},
        ReadableCase{"Folder", [](const QString& path) { return QDir().mkdir(path); }, "not a file"},
        ReadableCase{"Fifo",
                     [](const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; },
                     "not a file"},
        ReadableCase{"LinkToAFile",
                     [](const QString& path) {
                         return writeBytes(path + ".kept", "[CONFIG]\n") && QFile::link(path + ".kept", path);
                     },
                     nullptr},
        ReadableCase{"LinkToADevice", [](const QString& path) { return QFile::link("/dev/null", path); }, "not a file"},
        ReadableCase{"LinkToNothing",
                     [](const QString& path) { return QFile::link(path + ".gone", path); },
                     "No such file or directory"}),
    [](const ::testing::TestParamInfo<ReadableCase>& info) { return std::string(info.param.name); });

TEST_F(IniFileTest, AWriteLeavesAFileItCannotReadAlone)
{
    const QByteArray content = "[CONFIG]\nDATA=/srv/mail/\n" + QByteArray(2 * 1024 * 1024, ';');
    const QString path = write(content);
    // A write to a file over the bound fails and leaves its content byte for byte as it was.
    EXPECT_FALSE(IniFile(path).writeInt("WINDOW", "TOP", 10));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), content);
}

TEST_F(IniFileTest, LongValuesAreCut)
{
    const IniFile ini(write("[CONFIG]\nDATA=" + QByteArray(400, 'x') + "\n"));
    // 400 characters come back cut to kMaxStringLength.
    EXPECT_EQ(ini.readString("CONFIG", "DATA", "").size(), IniFile::kMaxStringLength);
}

TEST_F(IniFileTest, PathsReadBackAsLongAsTheSystemTakesThem)
{
    // A path of exactly kMaxPathLength characters: readPath returns it whole while readString cuts
    // it, and a longer path is cut back to that same length.
    const QString path = "/" + QString(IniFile::kMaxPathLength - 1, 'p');
    const IniFile ini(write("[CONFIG]\n"));
    ASSERT_TRUE(ini.writeString("CONFIG", "DATA", path));
    EXPECT_EQ(ini.readPath("CONFIG", "DATA", ""), path);
    EXPECT_EQ(ini.readString("CONFIG", "DATA", "").size(), IniFile::kMaxStringLength);  // the profile rule
    ASSERT_TRUE(ini.writeString("CONFIG", "DATA", path + "xyz"));
    EXPECT_EQ(ini.readPath("CONFIG", "DATA", ""), path);
}

TEST_F(IniFileTest, WritesInPlaceAndPrivately)
{
    const QString path = write("[CONFIG]\nLANGFILE=english.lang\nTIMER=5\n\n[WINDOW]\nTOP=10\n");
    const IniFile ini(path);
    // Lower-case section and key names update the existing TIMER line rather than adding a second
    // section.
    EXPECT_TRUE(ini.writeInt("config", "timer", 30));
    EXPECT_TRUE(ini.writeString("CONFIG", "DATA", "/srv/mail data/"));
    EXPECT_TRUE(ini.writeString("NEW", "KEY", "line\nbreak"));
    EXPECT_EQ(ini.readInt("CONFIG", "TIMER", 0), 30);
    EXPECT_EQ(ini.readString("CONFIG", "DATA", ""), "/srv/mail data/");
    EXPECT_EQ(ini.readString("CONFIG", "LANGFILE", ""), "english.lang");
    EXPECT_EQ(ini.readInt("WINDOW", "TOP", 0), 10);
    // The newline is dropped on write, so the value stays on one line.
    EXPECT_EQ(ini.readString("NEW", "KEY", ""), "linebreak");
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray content = file.readAll();
    EXPECT_EQ(content.count("[CONFIG]"), 1);
    // DATA goes into the existing CONFIG section, ahead of WINDOW.
    EXPECT_LT(content.indexOf("DATA="), content.indexOf("[WINDOW]"));
    EXPECT_EQ(QFileInfo(path).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
}

TEST_F(IniFileTest, EnsureExistsCreatesPrivateFile)
{
    const IniFile ini(m_dir.path() + "/fresh.ini");
    // ensureExists makes the missing file without group or other read permission.
    EXPECT_TRUE(ini.ensureExists("CONFIG"));
    EXPECT_TRUE(QFileInfo::exists(ini.path()));
    EXPECT_EQ(QFileInfo(ini.path()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
}

}  // namespace
