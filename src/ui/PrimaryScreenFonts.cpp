/*
 * Gives the primary screen's logical DPI, -1 without a screen, and a check of installed font
 * family names.
 */
#include "ui/PrimaryScreenFonts.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>

ScreenFonts PrimaryScreenFonts()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QStringList families = QFontDatabase::families();
    return {screen ? int(screen->logicalDotsPerInch()) : -1,
            [families](const QString& face) { return families.contains(face); }};
}
