#include "base/FileSync.h"

#include "base/UniqueFd.h"
#include "support/FileLocks.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

struct SyncChoiceCase
{
    const char* name;
    QByteArray meminfo;
    qint64 bytes;
    bool together;
};

class FileSystemSyncChoice : public ::testing::TestWithParam<SyncChoiceCase>
{
};

QByteArray meminfo(const char* dirty, const char* writeback)
{
    return QByteArray("MemTotal:       24000000 kB\nDirty:          ") + dirty + " kB\nWriteback:      " + writeback +
           " kB\nWritebackTmp:   99999999 kB\n";
}

} // namespace

// A whole file system is synced at once only while little besides the files at hand waits to be written.
TEST_P(FileSystemSyncChoice, FollowsTheSystemsUnwrittenData)
{
    const SyncChoiceCase& c = GetParam();
    EXPECT_EQ(FileSystemSyncPays(c.meminfo, c.bytes), c.together);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileSystemSyncChoice,
    ::testing::Values(SyncChoiceCase{"AnIdleSystem", meminfo("1200", "0"), 600000, true},
                      SyncChoiceCase{"TheFilesThemselvesStillDirty", meminfo("50000", "30000"), 80000000, true},
                      SyncChoiceCase{"AnotherProgramsLargeWrite", meminfo("900000", "0"), 600000, false},
                      SyncChoiceCase{"AnotherProgramsWriteOnItsWay", meminfo("100", "40000"), 600000, false},
                      SyncChoiceCase{"NoFiguresToGoBy", QByteArray("MemTotal: 24000000 kB\n"), 600000, false},
                      SyncChoiceCase{"UnreadableFigures", meminfo("lots", "0"), 600000, false},
                      SyncChoiceCase{"FiguresWithoutUnits", QByteArray("Dirty:\nWriteback: 0\n"), 600000, false}),
    [](const ::testing::TestParamInfo<SyncChoiceCase>& info) { return std::string(info.param.name); });

// Only a local disk file system is synced as a whole: FUSE, network and memory file systems may keep data
// back from such a sync.
TEST(FileSystemSync, IsNotTrustedOnFileSystemsWithoutADiskOfTheirOwn)
{
    const UniqueFd proc(::open("/proc/meminfo", O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(proc.valid());
    EXPECT_FALSE(SyncsWholeFileSystem(proc.get()));
    const UniqueFd memory(::open("/dev/shm", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (memory.valid()) {
        EXPECT_FALSE(SyncsWholeFileSystem(memory.get()));
    }
    EXPECT_FALSE(SyncsWholeFileSystem(-1));
}

// A file this process holds locked (as SQLite holds its database) keeps its lock through the sync, which
// goes through the process's own descriptor; a descriptor opened and closed for the sync would drop it.
TEST(HeldFileSync, KeepsTheProcesssLocksOnTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("held.db");
    const QString link = dir.filePath("link.db");
    const UniqueFd held(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_TRUE(held.valid());
    ASSERT_EQ(::symlink(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()), 0);
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 1024;
    lock.l_len = 510;
    ASSERT_EQ(::fcntl(held.get(), F_SETLK, &lock), 0);
    ASSERT_EQ(LockHolder(path), ::getpid());

    EXPECT_TRUE(SyncHeldFile(path).ok());
    EXPECT_EQ(LockHolder(path), ::getpid());
    EXPECT_TRUE(SyncHeldFile(link).ok());  // another spelling of the same file
    EXPECT_EQ(LockHolder(path), ::getpid());

    // What the sync of a file through a descriptor of its own does to the lock.
    EXPECT_TRUE(SyncPath(path).ok());
    EXPECT_EQ(LockHolder(path), 0);
}

TEST(HeldFileSync, SyncsAFileNobodyHoldsAndFailsOnAMissingOne)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("loose.db");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("data");
    file.close();
    EXPECT_TRUE(SyncHeldFile(path).ok());
    const Status missing = SyncHeldFile(dir.filePath("missing.db"));
    EXPECT_FALSE(missing.ok());
    EXPECT_TRUE(missing.error().contains("missing.db"));
}
