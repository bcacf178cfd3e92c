#include "ui/DesktopShell.h"

#include "base/LanguageTexts.h"
#include "base/MessageBox.h"
#include "base/TextFormat.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

bool DesktopShell::isOpenable(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid()
           && (url.isLocalFile() || scheme == QLatin1String("http") || scheme == QLatin1String("https")
               || scheme == QLatin1String("mailto"));
}

bool SystemDesktopShell::open(const QUrl& url)
{
    if (!isOpenable(url))
        return false;
    if (QDesktopServices::openUrl(url))
        return true;
    // Without a desktop opener (xdg-open) a click would do nothing at all.
    const QString target = url.isLocalFile() ? url.toLocalFile() : url.toString();
    ShowMessageBox(langFormat(1315, {target}), lang(1300), MessageIcon::Stop);
    return false;
}

bool DesktopShell::reveal(const QString& path)
{
    return open(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

namespace {

const QString kFileManager = QStringLiteral("org.freedesktop.FileManager1");
const QString kFileManagerPath = QStringLiteral("/org/freedesktop/FileManager1");
// A file manager that is started by the call may take a few seconds; the window does not wait for it.
constexpr int kRevealCallMs = 10000;

// Only a bus that is known: without one, the D-Bus library could start a bus of its own.
bool sessionBusKnown()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

}  // namespace

bool SystemDesktopShell::reveal(const QString& path)
{
    if (!sessionBusKnown())
        return DesktopShell::reveal(path);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return DesktopShell::reveal(path);
    QDBusMessage call = QDBusMessage::createMethodCall(kFileManager, kFileManagerPath, kFileManager,
                                                       QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(QDir::cleanPath(path)).toString(QUrl::FullyEncoded)} << QString();
    auto* answer = new QDBusPendingCallWatcher(bus.asyncCall(call, kRevealCallMs), &m_calls);
    QObject::connect(answer, &QDBusPendingCallWatcher::finished, &m_calls, [this, path](QDBusPendingCallWatcher* done) {
        if (done->isError())
            DesktopShell::reveal(path);
        done->deleteLater();
    });
    return true;
}
