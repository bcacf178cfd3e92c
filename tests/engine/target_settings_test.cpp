// Opening SQLite targets through the real driver: every path a file chooser can give opens, a missing
// file is never created, and a typed string whose path the driver cuts creates nothing either.
#include "engine/TableColumns.h"
#include "engine/TargetSettings.h"
#include "store/ConfigDatabase.h"
#include "support/SqlProbe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString sqliteTarget(const QString& path)
{
    return SqliteFileConnectString(QStringLiteral("SQLite3"), path, QStringLiteral("NoCreat=1"));
}

// Paths the driver reads no quoting for: each is built into a string that opens the file and reads it.
struct PathCase
{
    const char* name;
    const char* file;
};

class TargetFilePath : public ::testing::TestWithParam<PathCase>
{
};

TEST_P(TargetFilePath, OpensThroughTheRealDriver)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromUtf8(GetParam().file));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    ASSERT_TRUE(SqlProbe::execute(SqlProbe::sqliteConnectString(dir.filePath("plain.db")), "CREATE TABLE t (a INTEGER)").ok());
    ASSERT_TRUE(QFile::rename(dir.filePath("plain.db"), path));
    OdbcConnection connection;
    const Status opened = OpenTargetConnection(connection, sqliteTarget(path), WindowTargetOptions());
    ASSERT_TRUE(opened.ok()) << opened.error().toStdString();
    const TableColumnsRead read = DescribeTargetTable(connection, QStringLiteral("t"));
    EXPECT_TRUE(read.selected) << read.error.toStdString();
}

TEST_P(TargetFilePath, AMissingFileIsNeverCreated)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromUtf8(GetParam().file));
    QDir().mkpath(QFileInfo(path).absolutePath());
    OdbcConnection connection;
    EXPECT_FALSE(OpenTargetConnection(connection, sqliteTarget(path), WindowTargetOptions()).ok());
    EXPECT_FALSE(QFile::exists(path));
}

const PathCase kPaths[] = {
    {"Plain", "orders.db"},
    {"Blanks", "my orders/all orders.db"},
    {"Umlauts", "Bestellungen Jörg/Übersicht.db"},
    {"ClosingBrace", "a}b/orders}.db"},
    {"Semicolon", "a;b/orders;NoCreat=0.db"},
};

INSTANTIATE_TEST_SUITE_P(Paths, TargetFilePath, ::testing::ValuesIn(kPaths),
                         [](const auto& info) { return std::string(info.param.name); });

// A string typed by hand whose path holds ';': the driver cuts the path there, and nothing is created,
// neither the file meant nor the cut one.
TEST(TypedTargetString, APathWithASemicolonCreatesNoFile)
{
    QTemporaryDir dir;
    const QString cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const QStringList before = QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
    for (const QString& typed : {QStringLiteral("DRIVER={SQLite3};Database=%1/a;b.db"),
                                 QStringLiteral("DRIVER={SQLite3};Database={%1/c;d.db}"),
                                 QStringLiteral("DRIVER={SQLite3};Database=e;f.db")}) {
        OdbcConnection connection;
        EXPECT_FALSE(OpenTargetConnection(connection, typed.arg(dir.path()), WindowTargetOptions()).ok()) << typed.toStdString();
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), before);
    QDir::setCurrent(cwd);
}

}  // namespace
