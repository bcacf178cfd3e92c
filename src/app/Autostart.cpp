/*
 * Writes, reads and removes the XDG autostart entry that starts the program with "/auto".
 * SetAutostart builds the text with AutostartEntryText, which quotes the command through
 * DesktopExec, and replaces the file in one commit. IsAutostartSet and AutostartCommand both go
 * through readEntry, which reads the file with a size bound and keeps only the key/value pairs of
 * the [Desktop Entry] group. Neither reader compares the entry with the running program.
 */
#include "app/Autostart.h"

#include "app/AppPaths.h"
#include "app/DesktopExec.h"
#include "base/BoundedFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

namespace {

// Far above any real entry; a larger file is not read.
constexpr qint64 kMaxEntryBytes = 64 * 1024;

// The keys of the [Desktop Entry] group, values as written (string escapes kept).
std::optional<QList<std::pair<QString, QString>>> readEntry()
{
    // A missing, unreadable or oversized file gives no keys: IsAutostartSet then reports false and
    // AutostartCommand none.
    const Result<QByteArray> entry = ReadBoundedFile(AutostartEntryPath(), kMaxEntryBytes);
    if (!entry)
        return std::nullopt;
    const QByteArray& bytes = entry.value();
    QList<std::pair<QString, QString>> keys;
    bool inMainGroup = false;
    for (const QByteArray& raw : bytes.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Every header switches the state, so keys of any other group are skipped until a
            // [Desktop Entry] header comes again.
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // equals <= 0 drops blank lines, lines without '=' and lines that start with '=', which
        // have no key.
        if (!inMainGroup || line.startsWith(QLatin1Char('#')) || equals <= 0)
            continue;
        // Values keep their backslash escapes, which DesktopExec::split undoes for Exec; order and
        // duplicate keys are kept.
        keys.append({line.left(equals).trimmed(), line.mid(equals + 1).trimmed()});
    }
    return keys;
}

}  // namespace

QString AutostartEntryPath()
{
    return AppPaths::configHome() + QStringLiteral("autostart/dravik-tavrolin.desktop");
}

QByteArray AutostartEntryText(const QString& program)
{
    const QString exec = DesktopExec::commandLine({program, QStringLiteral("/auto")});
    return QStringLiteral("[Desktop Entry]\nType=Application\nName=Dravik Tavrolin\nExec=%1\nTerminal=false\n")
        .arg(exec)
        .toUtf8();
}

Status SetAutostart(bool on, const QString& program)
{
    const QString path = AutostartEntryPath();
    if (!on) {
        // Turning off an absent entry succeeds without touching anything.
        if (!QFile::exists(path) || QFile::remove(path))
            return Status::success();
        return Status::failure(QStringLiteral("The autostart entry %1 could not be removed.").arg(path));
    }
    // The result is not checked: a folder that could not be made shows up as the open failure
    // below.
    AppPaths::makeFolder(AppPaths::configHome() + QStringLiteral("autostart/"));
    // QSaveFile writes to a temporary file and renames it on commit, so a failed write leaves any
    // existing entry as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Status::failure(QStringLiteral("The autostart entry %1 could not be written: %2").arg(path, file.errorString()));
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                        | QFileDevice::ReadOther);
    // An empty program stands for the running executable.
    file.write(AutostartEntryText(program.isEmpty() ? QCoreApplication::applicationFilePath() : program));
    if (!file.commit())
        return Status::failure(QStringLiteral("The autostart entry %1 could not be written: %2").arg(path, file.errorString()));
    return Status::success();
}

bool IsAutostartSet()
{
    const auto keys = readEntry();
    if (!keys)
        return false;
    // Desktops that read the GNOME key skip an entry it turns off, as they skip a hidden one.
    for (const auto& [key, value] : *keys) {
        // Comparisons are exact and case-sensitive, so "Hidden=True" does not turn the entry off.
        if ((key == QLatin1String("Hidden") && value == QLatin1String("true"))
            || (key == QLatin1String("X-GNOME-Autostart-enabled") && value == QLatin1String("false")))
            return false;
    }
    return true;
}

std::optional<QStringList> AutostartCommand()
{
    const auto keys = readEntry();
    if (!keys)
        return std::nullopt;
    for (const auto& [key, value] : *keys) {
        // Only the first Exec key counts: if split rejects it, the result is none without looking
        // at later ones.
        if (key == QLatin1String("Exec"))
            return DesktopExec::split(value);
    }
    return std::nullopt;
}
