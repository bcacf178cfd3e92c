/*
 * Only a plain file reached directly is accepted by OpenRegularFile and IsRegularFile; a symlink
 * to one, a FIFO, a directory, a device and a missing path are all refused. The FIFO case also
 * shows the refusal returns at once rather than blocking in an open for reading with no writer,
 * and that its error names the path.
 */
#include "base/RegularFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Only a plain file itself is opened or offered to the desktop; a FIFO is refused at once, without a writer.
TEST(RegularFile, OnlyAPlainFileItselfIsOpened)
{
    QTemporaryDir dir;
    const QString plain = dir.path() + "/a.eml";
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Subject: x\r\n");
    file.close();
    const QString link = dir.path() + "/link.eml";
    ASSERT_TRUE(QFile::link(plain, link));
    const QString fifo = dir.path() + "/fifo.eml";
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    const Result<UniqueFd> opened = OpenRegularFile(plain);
    ASSERT_TRUE(opened.ok()) << opened.error().toStdString();
    char buffer[16] = {};
    // 12 bytes are the ten characters of "Subject: x" plus CR and LF, read through the descriptor
    // the call returned.
    EXPECT_EQ(::read(opened->get(), buffer, sizeof buffer), 12);
    EXPECT_TRUE(IsRegularFile(plain));

    for (const QString& other : {link, fifo, dir.path(), QStringLiteral("/dev/null"), dir.path() + "/missing"}) {
        EXPECT_FALSE(OpenRegularFile(other).ok()) << other.toStdString();
        EXPECT_FALSE(IsRegularFile(other)) << other.toStdString();
    }
    EXPECT_EQ(OpenRegularFile(fifo).error(), fifo + ": not a file");
}

}  // namespace
