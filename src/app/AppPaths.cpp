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
    const QString fallback = QStringLiteral("/tmp/tavrolin-%1/").arg(::getuid());
    ::mkdir(QFile::encodeName(fallback).constData(), 0700);
    return fallback;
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
