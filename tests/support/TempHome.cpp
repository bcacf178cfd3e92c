/*
 * Builds a throwaway home inside a QTemporaryDir with config, data, runtime and res subfolders,
 * points the XDG and resource variables at them, and puts the environment back in the destructor.
 * setEnv records a variable's previous value only the first time it is set, so m_saved holds what
 * was there before this object; writeFile and installShippedResources fill the folders afterwards.
 */
#include "TempHome.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <cstdlib>

TempHome::TempHome()
{
    for (const QString& sub : {QStringLiteral("config"), QStringLiteral("data"),
                               QStringLiteral("runtime"), QStringLiteral("res")})
        QDir(path()).mkpath(sub);
    // The runtime folder is narrowed to its owner, as the XDG rules expect of XDG_RUNTIME_DIR.
    QFile::setPermissions(runtimeDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    setEnv("XDG_CONFIG_HOME", configHome());
    setEnv("XDG_DATA_HOME", dataHome());
    setEnv("XDG_RUNTIME_DIR", runtimeDir());
    setEnv("TAVROLIN_RES_DIR", resDir());
    setEnv("TAVROLIN_UPDATE_URL", kClosedUpdateUrl);
    // QSettings reads XDG_CONFIG_HOME once per process: without this, Qt's own settings (a file dialog's
    // QtProject.conf) would go into the home of the process's first test, even after it was removed.
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, configHome());
}

TempHome::~TempHome()
{
    // A variable that was unset before is unset again, not set to an empty value, so code that
    // tests whether it exists sees the old state.
    for (const auto& [name, value] : m_saved) {
        if (value)
            ::setenv(name.constData(), value->constData(), 1);
        else
            ::unsetenv(name.constData());
    }
}

void TempHome::setEnv(const char* name, const QString& value)
{
    // Only the first call for a name saves the old value; a later call would otherwise save this
    // object's own value, and the destructor would restore that.
    if (!m_saved.count(name)) {
        const char* old = std::getenv(name);
        m_saved[name] = old ? std::optional<QByteArray>(QByteArray(old)) : std::nullopt;
    }
    ::setenv(name, value.toLocal8Bit().constData(), 1);
}

void TempHome::installShippedResources() const
{
    const QString source = QStringLiteral(TAVROLIN_SOURCE_DIR) + "/res";
    QDirIterator it(source, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // The part of the path below the source res folder is kept: source/res/img/a.png becomes
        // resDir()/img/a.png.
        const QString target = resDir() + file.mid(source.size());
        QDir().mkpath(QFileInfo(target).path());
        // QFile::copy does not overwrite an existing target, so a file already present in resDir
        // stays as it was.
        QFile::copy(file, target);
    }
}

void TempHome::writeFile(const QString& relativePath, const QByteArray& bytes) const
{
    const QString target = path() + "/" + relativePath;
    QDir().mkpath(QFileInfo(target).path());
    QFile file(target);
    // A file that cannot be opened is left unwritten, and the caller is not told.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}
