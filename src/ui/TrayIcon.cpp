/*
 * Supplies the fixed English and German captions of the tray commands.
 */
#include "ui/TrayIcon.h"

QString TrayIcon::commandText(Command command, bool german)
{
    switch (command) {
    case Command::Synchronize:
        return german ? QStringLiteral("Datenverbindungen synchronisieren") : QStringLiteral("Synchronize Data Connections");
    case Command::Show:
        return german ? QStringLiteral("Benutzeroberfläche anzeigen") : QStringLiteral("Show User Interface");
    case Command::Hide:
        return german ? QStringLiteral("Benutzeroberfläche verbergen") : QStringLiteral("Hide User Interface");
    case Command::Exit:
        return german ? QStringLiteral("Dravik Tavrolin beenden") : QStringLiteral("Exit Dravik Tavrolin");
    }
    // Reached only with a value outside the enumeration, which gives an empty caption.
    return {};
}
