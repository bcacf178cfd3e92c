#include "base/BoundedFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

TEST(BoundedFile, ReadsUpToItsBoundAndRefusesWhatIsNoFile)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/config.ini";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("0123456789");
    file.close();
    EXPECT_EQ(ReadBoundedFile(path, 10).valueOr({}), "0123456789");
    EXPECT_FALSE(ReadBoundedFile(path, 9).ok());
    EXPECT_FALSE(ReadBoundedFile("/dev/zero", 1024).ok());
    // A device that reads as empty is no empty file.
    EXPECT_EQ(ReadBoundedFile("/dev/null", 1024).error(), "/dev/null: not a file");
    EXPECT_FALSE(ReadBoundedFile(dir.path() + "/missing.ini", 1024).ok());
    EXPECT_FALSE(ReadBoundedFile(dir.path(), 1024).ok());

    // A FIFO with no writer: refused at once instead of waiting for one.
    const QString fifo = dir.path() + "/fifo.ini";
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const Result<QByteArray> read = ReadBoundedFile(fifo, 1024);
    ASSERT_FALSE(read.ok());
    EXPECT_TRUE(read.error().contains("not a file")) << read.error().toStdString();
}

}  // namespace
