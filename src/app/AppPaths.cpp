#include "app/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QString envFolder(const char* name, const QString& fallback)
{
    const QString value = qEnvironmentVariable(name);
    // Relative values are ignored, as the base directory rules say.
    return AppPaths::withSeparator(!value.isEmpty() && QDir::isAbsolutePath(value) ? value : fallback);
}

}  // namespace

namespace AppPaths {

QString withSeparator(const QString& folder)
{
    if (folder.isEmpty() || folder.endsWith('/'))
        return folder;
    return folder + '/';
}

QString configHome() { return envFolder("XDG_CONFIG_HOME", QDir::homePath() + "/.config"); }

QString dataHome() { return envFolder("XDG_DATA_HOME", QDir::homePath() + "/.local/share"); }

QString runtimeDir()
{
    const QString value = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!value.isEmpty() && QDir::isAbsolutePath(value) && QFileInfo(value).isDir())
        return withSeparator(value);
    // Without the variable (cron, su) the login session's folder is still where a window instance of
    // this user keeps its locks: an import started there must find the same lock files.
    const QString session = QStringLiteral("/run/user/%1/").arg(::getuid());
    if (isPrivateFolder(session))
        return session;
    const QString shared = QStringLiteral("/tmp/tavrolin-%1/").arg(::getuid());
    ::mkdir(QFile::encodeName(shared).constData(), 0700);
    // Any user may create that name in /tmp first and then hold or redirect our locks: use it only
    // when it is ours alone, else a folder in the user's own settings tree.
    if (isPrivateFolder(shared))
        return shared;
    const QString own = settingsFolder() + QStringLiteral("run/");
    makeFolder(own);
    return own;
}

bool isPrivateFolder(const QString& folder)
{
    struct stat info {};
    const QByteArray path = QFile::encodeName(QDir::cleanPath(folder));
    if (::lstat(path.constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

QString settingsFolder() { return configHome() + QStringLiteral("Dravik/Tavrolin/"); }

QString defaultDataFolder() { return dataHome() + QStringLiteral("Dravik Tavrolin/"); }

QString resourceFolder()
{
    const QString overridden = qEnvironmentVariable("TAVROLIN_RES_DIR");
    if (!overridden.isEmpty())
        return withSeparator(overridden);
    const QString exeDir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                        : QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    const QString beside = withSeparator(exeDir) + QStringLiteral("res/");
    if (QFileInfo(beside).isDir())
        return beside;
    return QDir::cleanPath(exeDir + QStringLiteral("/../share/tavrolin/res")) + '/';
}

bool makeFolder(const QString& folder)
{
    const QString clean = QDir::cleanPath(folder);
    QString path;
    for (const QString& level : clean.split('/')) {
        path += level + '/';
        if (level.isEmpty())
            continue;
        ::mkdir(QFile::encodeName(path).constData(), 0700);  // an existing level keeps its mode
    }
    return QFileInfo(clean).isDir();
}

}  // namespace AppPaths
