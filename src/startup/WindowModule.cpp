/*
 * Finds the window module beside the program or in its module folder and loads it with dlopen. It
 * checks that the module's build mark equals the program's before returning its entry function.
 * Each failure returns a message naming the paths or the dlerror text.
 */
#include "startup/WindowModule.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <cstring>

#include <dlfcn.h>

namespace {

const char* const kModuleName = "tavrolin-window.so";

// Only the program's own folders: the module runs with the program's rights.
QStringList candidatePaths()
{
    // The link target of /proc/self/exe is the executable itself, so a start through a symbolic
    // link still looks in the real program folder.
    const QString programFolder = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).path();
    return {programFolder + QLatin1Char('/') + QLatin1String(kModuleName),
            QDir::cleanPath(programFolder + QStringLiteral("/" TAVROLIN_MODULE_FOLDER "/") + QLatin1String(kModuleName))};
}

}  // namespace

Result<WindowEntry> LoadWindowModule()
{
    QString path;
    // The first existing file wins: the program folder before the module folder.
    for (const QString& candidate : candidatePaths()) {
        if (QFileInfo(candidate).isFile()) {
            path = candidate;
            break;
        }
    }
    if (path.isEmpty())
        return Result<WindowEntry>::failure(QStringLiteral("The window module %1 is missing.").arg(candidatePaths().join(QStringLiteral(" or "))));
    // Never closed: the window's libraries keep state until the process ends.
    void* module = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        return Result<WindowEntry>::failure(QStringLiteral("The window module cannot be loaded: %1").arg(QString::fromLocal8Bit(dlerror())));
    const auto* build = static_cast<const char*>(dlsym(module, "tavrolinWindowBuild"));
    // The marks are compared as strings, so the entry is cast and returned only for a module built
    // with the same mark.
    if (!build || std::strcmp(build, TAVROLIN_BUILD_MARK) != 0)
        return Result<WindowEntry>::failure(QStringLiteral("The window module %1 belongs to another build of the program.").arg(path));
    void* entry = dlsym(module, "tavrolinRunWindow");
    if (!entry)
        return Result<WindowEntry>::failure(QStringLiteral("The window module has no entry: %1").arg(QString::fromLocal8Bit(dlerror())));
    return reinterpret_cast<WindowEntry>(entry);
}
