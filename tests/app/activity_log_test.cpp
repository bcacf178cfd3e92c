/*
 * Tests the activity log: the line format of time stamp and text, the cutting of very long text,
 * and the turning of bidirectional control characters into visible code-point marks. It also
 * covers the in-memory list that keeps only the newest lines, appends from several threads, and
 * how the file kept open between lines follows its path when the file is deleted, moved away,
 * replaced or is a FIFO. The last test drives the log through the application settings in silent
 * and window mode, calling reset() before and after.
 */
#include "app/ActivityLog.h"
#include "app/AppSettings.h"

#include "support/ParamName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace {

TEST(ActivityLog, LineFormat)
{
    EXPECT_EQ(ActivityLog::formatLine(QTime(9, 5, 3), "Start"), "09:05:03 Start");
    EXPECT_EQ(ActivityLog::formatLine(QTime(23, 59, 59), "x"), "23:59:59 x");
    // An invalid QTime gives -1 for hour, minute and second, and a percent sign or %s in the text
    // passes through as is, so the text is never used as a format.
    EXPECT_EQ(ActivityLog::formatLine(QTime(), "bad"), "-01:-01:-01 bad");
    EXPECT_EQ(ActivityLog::formatLine(QTime(0, 0, 0), "100% %s"), "00:00:00 100% %s");
    // The folder is joined exactly as given, trailing slash included, and the day file is named
    // year-month-day with .txt.
    EXPECT_EQ(ActivityLog::dayFilePath("/l/", QDate(2024, 3, 7)), "/l/2024-03-07.txt");
    // Whatever a line carries, it stays a readable size.
    const QString line = ActivityLog::formatLine(QTime(1, 2, 3), QString(1 << 20, QLatin1Char('r')));
    EXPECT_LT(line.size(), ActivityLog::kMaxLineChars + 60);
    EXPECT_TRUE(line.endsWith(QStringLiteral("more characters]")));
}

struct DirectionCase
{
    const char* name;
    QString text;
    QString logged;
};

class ActivityLogDirection : public ::testing::TestWithParam<DirectionCase>
{};

TEST_P(ActivityLogDirection, DirectionControlsBecomeVisibleMarks)
{
    const DirectionCase& c = GetParam();
    // The expected line is the stamp 01:02:03, one space, then the case's logged text.
    EXPECT_EQ(ActivityLog::formatLine(QTime(1, 2, 3), c.text), "01:02:03 " + c.logged);
}

// Direction controls must become [U+XXXX] marks, while letters, joiners and the soft hyphen must
// stay unchanged; each case is named by its name field.
INSTANTIATE_TEST_SUITE_P(
    Cases, ActivityLogDirection,
    ::testing::Values(
        DirectionCase{"RightToLeftOverrideInASender", QString::fromUtf8("From: \u202Eevil@x.test, subject: s"),
                      QStringLiteral("From: [U+202E]evil@x.test, subject: s")},
        DirectionCase{"EmbeddingsAndPop", QString::fromUtf8("\u202A\u202B\u202C\u202D"),
                      QStringLiteral("[U+202A][U+202B][U+202C][U+202D]")},
        DirectionCase{"Isolates", QString::fromUtf8("a\u2066b\u2067c\u2068d\u2069"),
                      QStringLiteral("a[U+2066]b[U+2067]c[U+2068]d[U+2069]")},
        DirectionCase{"Marks", QString::fromUtf8("\u200E\u200F\u061C"), QStringLiteral("[U+200E][U+200F][U+061C]")},
        // Letters of a right-to-left script and other format characters stay as they are.
        DirectionCase{"HebrewAndArabicLetters", QString::fromUtf8("שלום مرحبا"), QString::fromUtf8("שלום مرحبا")},
        DirectionCase{"JoinersAndSoftHyphen", QString::fromUtf8("a\u200Db\u200Cc\u00AD"),
                      QString::fromUtf8("a\u200Db\u200Cc\u00AD")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ActivityLog, ListKeepsNewest201)
{
    ActivityLog log;
    for (int i = 0; i < 250; ++i)
        log.addLine(QString::number(i));
    const QStringList lines = log.listLines();
    ASSERT_EQ(lines.size(), 201);
    EXPECT_EQ(lines.first(), "49");
    EXPECT_EQ(lines.last(), "249");
}

TEST(ActivityLog, AppendsUtf8LinesFromManyThreads)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/2024-01-01.txt";
    ActivityLog log;
    std::vector<std::thread> threads;
    // Four threads of 200 lines make 800; each line must arrive whole, since a torn write would
    // break the start or end check below.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i)
                log.appendToFile(path, QString("thread %1 line %2 äöü").arg(t).arg(i));
        });
    for (auto& thread : threads)
        thread.join();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // SkipEmptyParts drops the empty piece after the final newline.
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), 800);
    for (const QString& line : lines)
        EXPECT_TRUE(line.startsWith("thread ") && line.endsWith(" äöü")) << line.toStdString();
    // A missing folder is not created: the append reports false.
    EXPECT_FALSE(log.appendToFile(dir.path() + "/missing/2024-01-01.txt", "lost"));
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    // A missing file gives a marker text that no expected content equals, so the comparison fails
    // visibly.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// The file stays open between lines, yet every line is in the file when the call returns, and the
// path is what counts: a file deleted, moved away or replaced meanwhile is not written to any more.
struct KeptFileRow
{
    const char* name;
    std::function<void(const QString& path)> between;
    const char* expected;
    // False only for the replaced row, whose file was made by the test, not by the log, so its
    // mode is not checked.
    bool madeByTheLog = true;
};

class ActivityLogKeptFile : public ::testing::TestWithParam<KeptFileRow>
{
};

TEST_P(ActivityLogKeptFile, LinesGoToTheFileThePathNames)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/2024-01-01.txt";
    ActivityLog log;
    ASSERT_TRUE(log.appendToFile(path, "one"));
    EXPECT_EQ(contentOf(path), "one\n");
    // The step runs between two appends, while the log may still hold the file it opened for the
    // first.
    GetParam().between(path);
    ASSERT_TRUE(log.appendToFile(path, "two"));
    EXPECT_EQ(contentOf(path), GetParam().expected);
    if (GetParam().madeByTheLog) {
        const auto anyone = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                            | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        // A file the log made may carry only owner read and write: no execute bit and nothing for
        // group or others.
        EXPECT_EQ(QFile::permissions(path) & anyone, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}

INSTANTIATE_TEST_SUITE_P(
    ActivityLog, ActivityLogKeptFile,
    ::testing::Values(
        KeptFileRow{"kept open", [](const QString&) {}, "one\ntwo\n"},
        KeptFileRow{"deleted", [](const QString& path) { QFile::remove(path); }, "two\n"},
        KeptFileRow{"moved away", [](const QString& path) { QFile::rename(path, path + ".old"); }, "two\n"},
        KeptFileRow{"replaced by another file",
                    [](const QString& path) {
                        QFile other(path + ".new");
                        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
                        other.write("other\n");
                        other.close();
                        // QFile::rename does not replace an existing file, so POSIX rename puts
                        // the new file over the old name and the path then names a file other than
                        // the one the log opened.
                        ASSERT_EQ(::rename(QFile::encodeName(path + ".new"), QFile::encodeName(path)), 0);
                    },
                    "other\ntwo\n", false}),
    ParamNameOfField());

TEST(ActivityLog, AnotherPathOpensItsOwnFile)
{
    // A new day or a changed log folder: each line goes to the file its path names.
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("moved"));
    ActivityLog log;
    const std::pair<QString, QByteArray> lines[] = {{dir.path() + "/2024-01-01.txt", "first day"},
                                                    {dir.path() + "/2024-01-02.txt", "next day"},
                                                    {dir.path() + "/moved/2024-01-02.txt", "moved folder"}};
    for (const auto& [path, line] : lines)
        ASSERT_TRUE(log.appendToFile(path, QString::fromUtf8(line)));
    for (const auto& [path, line] : lines)
        EXPECT_EQ(contentOf(path), line + '\n');
}

TEST(ActivityLog, AFifoInTheFilesPlaceTakesNoLineAndStopsNothing)
{
    // Without a reader a FIFO would keep the open waiting, and every later line behind it.
    QTemporaryDir dir;
    const QString path = dir.path() + "/2024-01-01.txt";
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    ActivityLog log;
    // The append returns false, and the next line to another path still succeeds, so the log is
    // not left stuck on the FIFO.
    EXPECT_FALSE(log.appendToFile(path, "line"));
    EXPECT_TRUE(log.appendToFile(dir.path() + "/2024-01-02.txt", "next"));
}

TEST(ActivityLog, AddLogLineInBothModes)
{
    QTemporaryDir dir;
    AppSettings& settings = appSettings();
    // reset() here and at the end keeps this shared settings object from carrying state into other
    // tests.
    settings.reset();
    settings.change([&](SettingsValues& v) { v.m_strLogFolder = dir.path() + "/"; });
    settings.change([&](SettingsValues& v) { v.m_bSilent = true; });
    // In silent mode the line goes only to the day file, never to the list.
    settings.AddLogLine("silent line");
    EXPECT_TRUE(settings.activityLog().listLines().isEmpty());
    settings.change([&](SettingsValues& v) { v.m_bSilent = false; });
    settings.AddLogLine("window line");
    ASSERT_EQ(settings.activityLog().listLines().size(), 1);
    EXPECT_TRUE(settings.activityLog().listLines().first().endsWith(" window line"));
    // Today's file in the folder set above must hold both lines, each after the stamp and one
    // space.
    QFile file(ActivityLog::dayFilePath(settings.values().m_strLogFolder, QDate::currentDate()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    EXPECT_TRUE(content.contains(" silent line\n"));
    EXPECT_TRUE(content.contains(" window line\n"));

    settings.change([&](SettingsValues& v) { v.m_strLogFolder = dir.path() + "/gone/"; });
    // With a folder that does not exist the file write fails, yet the line still reaches the list.
    settings.AddLogLine("only in the list");
    EXPECT_TRUE(settings.activityLog().listLines().last().endsWith("only in the list"));
    settings.reset();
}

}  // namespace
