#pragma once

#include <QObject>
#include <QUrl>

// Opens files and addresses with the desktop's programs. An interface so that tests open nothing.
class DesktopShell
{
public:
    virtual ~DesktopShell() = default;
    // Files, and http, https and mailto addresses; anything else is refused. False when nothing opened.
    virtual bool open(const QUrl& url) = 0;
    // The file shown in its folder; here the folder that holds it is opened. True when asked.
    virtual bool reveal(const QString& path);

    static bool isOpenable(const QUrl& url);
};

// The desktop's own handlers. Where none can open the file or address (no desktop opener installed),
// a message box names it.
class SystemDesktopShell final : public DesktopShell
{
public:
    bool open(const QUrl& url) override;
    // Asks the desktop's file manager (org.freedesktop.FileManager1 on the session bus) to show the file
    // selected, without waiting for its answer, so a slow one never holds the window; without a session
    // bus, or when the call fails, the folder is opened instead.
    bool reveal(const QString& path) override;

private:
    QObject m_calls;  // owns the calls still waiting for their answer
};
