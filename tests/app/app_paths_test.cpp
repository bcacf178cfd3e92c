#include "app/AppPaths.h"
#include "support/TempHome.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t kNobody = 65534;
const char* const kLockFile = "/DRAVIK_TAVROLIN_APPLICATION.lock";

// The shared fallback of the runtime folder is used only when nobody else can have made or changed it.
TEST(AppPathsTest, OnlyAFolderOfOurOwnCountsAsPrivate)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString own = dir.path() + "/own";
    ASSERT_EQ(::mkdir(QFile::encodeName(own).constData(), 0700), 0);
    EXPECT_TRUE(AppPaths::isPrivateFolder(own));
    EXPECT_TRUE(AppPaths::isPrivateFolder(own + '/'));

    const QString open = dir.path() + "/open";
    ASSERT_EQ(::mkdir(QFile::encodeName(open).constData(), 0700), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0777), 0);
    EXPECT_FALSE(AppPaths::isPrivateFolder(open));

    const QString link = dir.path() + "/link";
    ASSERT_TRUE(QFile::link(own, link));
    EXPECT_FALSE(AppPaths::isPrivateFolder(link));

    EXPECT_FALSE(AppPaths::isPrivateFolder(dir.path() + "/missing"));

    if (::getuid() == 0) {
        const QString foreign = dir.path() + "/foreign";
        ASSERT_EQ(::mkdir(QFile::encodeName(foreign).constData(), 0700), 0);
        ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), kNobody, kNobody), 0);
        EXPECT_FALSE(AppPaths::isPrivateFolder(foreign));
    }
}

// Where an import started without XDG_RUNTIME_DIR keeps its locks, tried as another user (needs root):
// the folders under /run/user and /tmp are made for that user by the test and removed again.
class RuntimeFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (::getuid() != 0)
            GTEST_SKIP() << "acting as another user needs root";
        m_home.writeFile("res/english.lang", "1400=#1400\n1432=#1432\n");
        ASSERT_EQ(::chmod(QFile::encodeName(m_home.path()).constData(), 0755), 0);
        QDirIterator it(m_home.path(), QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            ASSERT_EQ(::chown(QFile::encodeName(it.next()).constData(), kNobody, kNobody), 0);
        ASSERT_EQ(::chown(QFile::encodeName(m_home.path()).constData(), kNobody, kNobody), 0);
    }

    void TearDown() override
    {
        for (const QString& folder : m_made)
            QDir(folder).removeRecursively();
        // A shared folder that a wrong import made for itself.
        struct stat info {};
        if (::lstat(QFile::encodeName(sharedFolder()).constData(), &info) == 0 && info.st_uid == kNobody)
            QDir(sharedFolder()).removeRecursively();
    }

    static QString sessionFolder() { return QStringLiteral("/run/user/%1").arg(kNobody); }
    static QString sharedFolder() { return QStringLiteral("/tmp/tavrolin-%1").arg(kNobody); }

    // False when the folder exists already (another run of this test): the caller skips.
    bool makeFolder(const QString& folder, uid_t owner, mode_t mode)
    {
        const QByteArray path = QFile::encodeName(folder);
        if (::mkdir(path.constData(), 0700) != 0)
            return false;
        m_made << folder;
        return ::chown(path.constData(), owner, owner) == 0 && ::chmod(path.constData(), mode) == 0;
    }

    // Runs one import as the other user, without XDG_RUNTIME_DIR.
    void runImport()
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        process.setProcessEnvironment(environment);
        process.setChildProcessModifier([] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
                ::_exit(120);
        });
        process.start(QStringLiteral(TAVROLIN_BINARY_DIR "/tavrolin"), {QStringLiteral("/silent")});
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    }

    TempHome m_home;
    QStringList m_made;
};

// One test for both cases, so that no two test processes share these folders.
TEST_F(RuntimeFolderTest, ImportWithoutTheVariableMeetsTheSessionAndAvoidsForeignFolders)
{
    // A window instance of a login session keeps its locks in the session folder; an import started by
    // cron must meet them there.
    if (!makeFolder(sessionFolder(), kNobody, 0700))
        GTEST_SKIP() << "the session folder of that user exists";
    runImport();
    EXPECT_TRUE(QFile::exists(sessionFolder() + kLockFile));
    EXPECT_FALSE(QFile::exists(sharedFolder() + kLockFile));
    QDir(sessionFolder()).removeRecursively();
    m_made.removeAll(sessionFolder());

    // Another user may have made the /tmp name first: the import must not put its locks there.
    if (!makeFolder(sharedFolder(), 0, 0777))
        GTEST_SKIP() << "the shared folder of that user exists";
    runImport();
    EXPECT_FALSE(QFile::exists(sharedFolder() + kLockFile));
    EXPECT_TRUE(QFile::exists(m_home.configHome() + "/Dravik/Tavrolin/run" + kLockFile));
}

}  // namespace
