#pragma once

#include <QString>

// What the core asks of the main window. In command-line mode nothing is attached and every call is
// skipped; the window attaches its own implementation and is called on whatever thread calls the core,
// so implementations hand the work to the GUI thread themselves.
class UiHooks
{
public:
    virtual ~UiHooks() = default;

    // A new activity log line (the list keeps the newest 201).
    virtual void logLineAdded(const QString& line) = 0;
    // A run started or ended: swap the run and stop buttons, animate the tray icon.
    virtual void runStateChanged(bool running) = 0;
    // A tray balloon with a title and a text.
    virtual void trayNotification(const QString& title, const QString& text) = 0;
    // Dots per inch of the screen, -1 when unknown; whether a font face is installed.
    virtual int screenDpi() const = 0;
    virtual bool fontExists(const QString& face) const = 0;
};
