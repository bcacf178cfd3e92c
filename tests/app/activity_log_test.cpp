#include "app/ActivityLog.h"
#include "app/AppSettings.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(ActivityLog, LineFormat)
{
    EXPECT_EQ(ActivityLog::formatLine(QTime(9, 5, 3), "Start"), "09:05:03 Start");
    EXPECT_EQ(ActivityLog::formatLine(QTime(23, 59, 59), "x"), "23:59:59 x");
    EXPECT_EQ(ActivityLog::formatLine(QTime(), "bad"), "-01:-01:-01 bad");
    EXPECT_EQ(ActivityLog::formatLine(QTime(0, 0, 0), "100% %s"), "00:00:00 100% %s");
    EXPECT_EQ(ActivityLog::dayFilePath("/l/", QDate(2024, 3, 7)), "/l/2024-03-07.txt");
}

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
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i)
                ActivityLog::appendToFile(path, QString("thread %1 line %2 äöü").arg(t).arg(i));
        });
    for (auto& thread : threads)
        thread.join();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), 800);
    for (const QString& line : lines)
        EXPECT_TRUE(line.startsWith("thread ") && line.endsWith(" äöü")) << line.toStdString();
    EXPECT_FALSE(ActivityLog::appendToFile(dir.path() + "/missing/2024-01-01.txt", "lost"));
}

TEST(ActivityLog, AddLogLineInBothModes)
{
    QTemporaryDir dir;
    AppSettings& settings = appSettings();
    settings.reset();
    settings.change([&](SettingsValues& v) { v.m_strLogFolder = dir.path() + "/"; });
    settings.change([&](SettingsValues& v) { v.m_bSilent = true; });
    settings.AddLogLine("silent line");
    EXPECT_TRUE(settings.activityLog().listLines().isEmpty());
    settings.change([&](SettingsValues& v) { v.m_bSilent = false; });
    settings.AddLogLine("window line");
    ASSERT_EQ(settings.activityLog().listLines().size(), 1);
    EXPECT_TRUE(settings.activityLog().listLines().first().endsWith(" window line"));
    QFile file(ActivityLog::dayFilePath(settings.values().m_strLogFolder, QDate::currentDate()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    EXPECT_TRUE(content.contains(" silent line\n"));
    EXPECT_TRUE(content.contains(" window line\n"));

    settings.change([&](SettingsValues& v) { v.m_strLogFolder = dir.path() + "/gone/"; });
    settings.AddLogLine("only in the list");
    EXPECT_TRUE(settings.activityLog().listLines().last().endsWith("only in the list"));
    settings.reset();
}

}  // namespace
