/*
 * Exercises EmlArchive, which stores message copies as root/host/day/name.eml. A copy is made in
 * three steps that the save helper runs in order. reserveName picks a free relative name for a
 * local time, writePending writes the bytes to a temporary file in the host's .partial folder, and
 * place puts the pending copies under their names. Dropping an unplaced copy removes its file.
 * resolve maps a stored name back to a full path only inside the root, and RemoveStrayEmlTempFiles
 * clears what a killed run left in .partial.
 */
#include "engine/EmlArchive.h"
#include "engine/EmlStrays.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// A copy as a run makes it: a free name, the bytes under it, synced.
Result<QString> save(const EmlArchive& archive, const QByteArray& bytes, const QDateTime& localNow)
{
    const Result<QString> relative = archive.reserveName(localNow);
    if (!relative)
        return relative;
    Result<std::unique_ptr<PendingEmlCopy>> copy = archive.writePending(bytes, relative.value());
    if (!copy)
        return Result<QString>(copy.status());
    // place takes a list of pending copies; each save places its own single copy, so the file
    // exists when the helper returns.
    if (const Status placed = EmlArchive::place({copy.value().get()}); !placed)
        return Result<QString>(placed);
    return relative;
}

// Gives empty bytes when the file cannot be opened, so a missing copy shows up as a byte mismatch.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(EmlArchiveNames, FileTimeNameIsLowThenHighWithoutLeadingZeros)
{
    const QDateTime now(QDate(2026, 3, 10), QTime(14, 5, 9, 123), Qt::LocalTime);
    // The count is of 100-nanosecond ticks since 1601-01-01 for the local wall time; the trailing
    // 1230000 are the 123 milliseconds.
    EXPECT_EQ(EmlArchive::localFileTime(now), 134176251091230000ULL);
    // The name is the low 32 bits in upper-case hex followed by the high 32 bits, each without
    // leading zeros. 0x1_00000000 has low 0 and high 1, giving 01, and 0x1_000000AB gives AB1.
    EXPECT_EQ(EmlArchive::fileTimeName(134176251091230000ULL).toStdString(), "E7961D301DCB096");
    EXPECT_EQ(EmlArchive::fileTimeName(0x0000000100000000ULL).toStdString(), "01");
    EXPECT_EQ(EmlArchive::fileTimeName(0x00000001000000ABULL).toStdString(), "AB1");
}

TEST(EmlArchiveSave, BytesExactAndNamesUniqueWithinOneMillisecond)
{
    QTemporaryDir dir;
    const EmlArchive archive(dir.path(), QStringLiteral("HOST1"));
    const QDateTime now(QDate(2026, 3, 10), QTime(14, 5, 9, 123), Qt::LocalTime);
    // CR LF and bare LF, 8-bit bytes, a NUL, no line break at the end: nothing may change.
    const QByteArray first("Subject: caf\xe9\r\n\r\nline\nbare\r\x00tail", 32);
    const QByteArray second("Subject: two\r\n\r\nsecond body\r\n");

    const Result<QString> a = save(archive, first, now);
    const Result<QString> b = save(archive, second, now);
    const Result<QString> c = save(archive, first, now);
    ASSERT_TRUE(a.ok()) << a.error().toStdString();
    ASSERT_TRUE(b.ok()) << b.error().toStdString();
    ASSERT_TRUE(c.ok()) << c.error().toStdString();
    EXPECT_EQ(a.value().toStdString(), "HOST1/2026-03-10/E7961D301DCB096.eml");
    // Saved in the same millisecond, the second copy's low part is one higher (…1D30 then …1D31),
    // and the third copy avoids both names.
    EXPECT_EQ(b.value().toStdString(), "HOST1/2026-03-10/E7961D311DCB096.eml");
    EXPECT_NE(c.value(), a.value());
    EXPECT_NE(c.value(), b.value());
    // relativePathFor gives the name for the time alone, which is the one the first save got.
    EXPECT_EQ(archive.relativePathFor(now), a.value());

    EXPECT_EQ(readAll(archive.fullPath(a.value())), first);
    EXPECT_EQ(readAll(archive.fullPath(b.value())), second);
    EXPECT_EQ(readAll(archive.fullPath(c.value())), first);
    // No temporary file stays behind.
    const QStringList entries =
        QDir(dir.path() + "/HOST1/2026-03-10").entryList(QDir::Files | QDir::Hidden | QDir::System);
    // Hidden and system entries are listed too, so a leftover dot-file would push the count above
    // the three copies.
    EXPECT_EQ(entries.size(), 3) << entries.join(' ').toStdString();
}

TEST(EmlArchiveSave, CopiesAndTheFoldersMadeForThemArePrivate)
{
    QTemporaryDir dir;
    const EmlArchive archive(dir.path(), QStringLiteral("HOST1"));
    const QDateTime now(QDate(2026, 3, 10), QTime(14, 5, 9, 123), Qt::LocalTime);
    const Result<QString> saved = save(archive, "Subject: x\r\n\r\nbody\r\n", now);
    ASSERT_TRUE(saved.ok()) << saved.error().toStdString();
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    const auto anyone = ownerOnly | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // Only permission bits are compared: folders must be owner read, write and execute only, and
    // the file owner read and write only, with nothing for group or others.
    for (const char* folder : {"/HOST1", "/HOST1/2026-03-10"})
        EXPECT_EQ(QFile::permissions(dir.path() + folder) & anyone, ownerOnly) << folder;
    EXPECT_EQ(QFile::permissions(archive.fullPath(saved.value())) & anyone,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST(EmlArchiveSave, FailsWhenTheDayFolderCannotBeMade)
{
    QTemporaryDir dir;
    QFile blocker(dir.path() + "/HOST1");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));  // a file where the computer folder belongs
    blocker.close();
    // The trailing slash on the root is accepted; the failure comes from the file standing where
    // HOST1 belongs.
    const EmlArchive archive(dir.path() + "/", QStringLiteral("HOST1"));
    EXPECT_FALSE(save(archive, "x", QDateTime::currentDateTime()).ok());
    // An archive with an empty root must refuse to save as well.
    EXPECT_FALSE(save(EmlArchive(QString(), QStringLiteral("HOST1")), "x", QDateTime::currentDateTime()).ok());
}

// A day folder is made once per day for the process; a copy after midnight starts the next day's folder,
// and one that was removed meanwhile is made again.
TEST(EmlArchiveSave, EachDayGetsItsFolderAndARemovedFolderIsMadeAgain)
{
    QTemporaryDir dir;
    const EmlArchive archive(dir.path(), QStringLiteral("HOST1"));
    const QDateTime beforeMidnight(QDate(2026, 3, 10), QTime(23, 59, 59, 999), Qt::LocalTime);
    const QDateTime afterMidnight(QDate(2026, 3, 11), QTime(0, 0, 0, 1), Qt::LocalTime);
    const Result<QString> first = save(archive, "first", beforeMidnight);
    const Result<QString> next = save(archive, "next day", afterMidnight);
    ASSERT_TRUE(first.ok()) << first.error().toStdString();
    ASSERT_TRUE(next.ok()) << next.error().toStdString();
    EXPECT_TRUE(first.value().startsWith("HOST1/2026-03-10/"));
    EXPECT_TRUE(next.value().startsWith("HOST1/2026-03-11/"));
    EXPECT_EQ(readAll(archive.fullPath(next.value())), "next day");

    // Removing the host folder behind the archive's back must not make the next save fail on a
    // folder it already made that day.
    ASSERT_TRUE(QDir(dir.path() + "/HOST1").removeRecursively());
    const Result<QString> again = save(archive, "again", afterMidnight);
    ASSERT_TRUE(again.ok()) << again.error().toStdString();
    EXPECT_EQ(readAll(archive.fullPath(again.value())), "again");
}

TEST(EmlArchiveResolve, PathsStayInsideTheRoot)
{
    QTemporaryDir dir;
    QTemporaryDir outside;
    const QString root = dir.path() + "/eml";
    QDir().mkpath(root + "/HOST1/2026-01-01");
    QFile(root + "/HOST1/2026-01-01/A.eml").open(QIODevice::WriteOnly);
    QFile(outside.path() + "/secret.eml").open(QIODevice::WriteOnly);
    // A symbolic link inside the host folder points at another directory; a path through it must
    // be refused even though it lies textually inside the root.
    ASSERT_TRUE(QFile::link(outside.path(), root + "/HOST1/escape"));
    const EmlArchive archive(root + "/", QStringLiteral("HOST1"));

    struct Case
    {
        const char* relative;
        bool allowed;
    };
    // Backslashes count as separators, a name need not exist yet, and .. is allowed only while the
    // path stays within the root; absolute, empty and blank names are refused.
    const Case cases[] = {
        {"HOST1/2026-01-01/A.eml", true},
        {"HOST1\\2026-01-01\\A.eml", true},
        {"HOST1/2026-01-02/missing.eml", true},
        {"HOST1/../HOST1/2026-01-01/A.eml", true},
        {"../outside.eml", false},
        {"HOST1/../../outside.eml", false},
        {"..\\..\\outside.eml", false},
        {"/etc/passwd", false},
        {"HOST1/escape/secret.eml", false},
        {"", false},
        {"   ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relative);
        const Result<QString> full = archive.resolve(QString::fromUtf8(c.relative));
        EXPECT_EQ(full.ok(), c.allowed);
        if (full.ok()) {
            // Every accepted name resolves to a path under the root itself.
            EXPECT_TRUE(full.value().startsWith(root + "/"));
        }
    }
}

} // namespace

// A copy gets its name only when it is placed: until then the name is kept from other copies by the
// caller's list, and a copy never placed leaves no file.
TEST(EmlArchiveSave, ACopyNotYetPlacedKeepsItsNameAndOneNeverPlacedLeavesNothing)
{
    QTemporaryDir dir;
    const EmlArchive archive(dir.path(), QStringLiteral("HOST1"));
    const QDateTime now(QDate(2026, 12, 13), QTime(9, 30, 0));
    const Result<QString> first = archive.reserveName(now);
    ASSERT_TRUE(first.ok());
    Result<std::unique_ptr<PendingEmlCopy>> pending = archive.writePending("first", first.value());
    ASSERT_TRUE(pending.ok()) << pending.error().toStdString();
    EXPECT_FALSE(QFile::exists(archive.fullPath(first.value())));
    // The list holds names already promised to unplaced copies, so reserveName skips the first
    // name even though no file holds it.
    const Result<QString> second = archive.reserveName(now, {first.value()});
    ASSERT_TRUE(second.ok());
    EXPECT_NE(second.value(), first.value());

    const QString folder = QFileInfo(archive.fullPath(first.value())).path();
    // Replacing the result destroys the pending copy, which removes its temporary file without
    // ever giving it its name.
    pending = Result<std::unique_ptr<PendingEmlCopy>>::failure(QStringLiteral("dropped"));
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());

    Result<std::unique_ptr<PendingEmlCopy>> placed = archive.writePending("second", second.value());
    ASSERT_TRUE(placed.ok());
    ASSERT_TRUE(EmlArchive::place({placed.value().get()}).ok());
    EXPECT_EQ(readAll(archive.fullPath(second.value())), QByteArray("second"));
    // The day folder then holds only the placed copy and nothing of the dropped one.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(second.value()).fileName()});
}

// Copies are written in the computer's one folder of unnamed copies, so that a killed run's leftovers of
// any day are found by reading that folder alone; finished copies are never touched.
TEST(EmlArchiveSave, UnnamedCopiesLiveInOneFolderThatTheCleanUpEmpties)
{
    QTemporaryDir dir;
    const EmlArchive archive(dir.path(), QStringLiteral("HOST1"));
    // partialFolder is a static function of root and host, so the clean-up can find the folder
    // without an archive.
    const QString partial = EmlArchive::partialFolder(dir.path(), QStringLiteral("HOST1"));
    EXPECT_EQ(partial, dir.path() + "/HOST1/.partial");
    const QDateTime lastYear(QDate(2025, 12, 13), QTime(9, 30, 0));
    const Result<QString> finished = save(archive, "finished", lastYear);
    ASSERT_TRUE(finished.ok()) << finished.error().toStdString();

    const QDateTime now(QDate(2026, 12, 13), QTime(9, 30, 0));
    const Result<QString> name = archive.reserveName(now);
    ASSERT_TRUE(name.ok());
    Result<std::unique_ptr<PendingEmlCopy>> pending = archive.writePending("unnamed", name.value());
    ASSERT_TRUE(pending.ok()) << pending.error().toStdString();
    EXPECT_EQ(QDir(partial).entryList(QDir::Files | QDir::Hidden).size(), 1);
    // While pending, the copy sits in .partial, and the day folder its name points to stays empty.
    EXPECT_TRUE(QDir(QFileInfo(archive.fullPath(name.value())).path()).entryList(QDir::Files | QDir::Hidden).isEmpty());

    // A killed run leaves its temporary files: one of today, one of a year ago.
    for (const char* stray : {"/.eml-aB3dE9", "/.eml-Zz0000"}) {
        QFile file(partial + stray);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("half a mess");
    }
    QFile old(partial + "/.eml-Zz0000");
    ASSERT_TRUE(old.open(QIODevice::ReadWrite));
    // Ages one stray by a year through its modification time; the file is opened read-write
    // because setFileTime needs an open file.
    ASSERT_TRUE(old.setFileTime(QDateTime(QDate(2025, 1, 1), QTime(0, 0)), QFileDevice::FileModificationTime));
    old.close();
    // Dropping the pending copy removes its own file, so only the two strays are left for the
    // clean-up.
    pending = Result<std::unique_ptr<PendingEmlCopy>>::failure(QStringLiteral("dropped"));

    // Both strays are removed and counted, the year-old one and today's alike.
    EXPECT_EQ(RemoveStrayEmlTempFiles(dir.path(), QStringLiteral("HOST1")), 2);
    EXPECT_TRUE(QDir(partial).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_EQ(readAll(archive.fullPath(finished.value())), "finished");
    EXPECT_EQ(RemoveStrayEmlTempFiles(dir.path(), QStringLiteral("HOST2")), 0);  // no folder yet
}
