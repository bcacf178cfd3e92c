#include "base/FileSync.h"

#include "base/UniqueFd.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <fcntl.h>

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
    if (memory.valid())
        EXPECT_FALSE(SyncsWholeFileSystem(memory.get()));
    EXPECT_FALSE(SyncsWholeFileSystem(-1));
}
