#pragma once

#include <QUrl>

// Opens files and addresses with the desktop's programs. An interface so that tests open nothing.
class DesktopShell
{
public:
    virtual ~DesktopShell() = default;
    // Files, and http, https and mailto addresses; anything else is refused. False when nothing opened.
    virtual bool open(const QUrl& url) = 0;
    // The folder that holds the file, opened.
    virtual bool reveal(const QString& path);

    static bool isOpenable(const QUrl& url);
};

// The desktop's own handlers. Where none can open the file or address (no desktop opener installed),
// a message box names it.
class SystemDesktopShell final : public DesktopShell
{
public:
    bool open(const QUrl& url) override;
};
