#pragma once

#include <QString>

#include <functional>

struct FontSpec
{
    QString face;
    int pixelHeight = 0;
    bool operator==(const FontSpec&) const = default;
};

// Text, heading, log and edit font of the user interface.
struct UiFonts
{
    FontSpec text;
    FontSpec heading;
    FontSpec log;
    FontSpec edit;
};

// What the window knows of the screen, for the choice of fonts; absent in command-line mode.
struct ScreenFonts
{
    int dpi = -1;
    std::function<bool(const QString& face)> fontExists;
};

// Screen scale in percent from the dots per inch (-1: unknown, 100 %).
int ScaleForDpi(int dpi);

// The fonts for a scale, with the first installed face of each choice.
UiFonts ChooseUiFonts(int scalePercent, const std::function<bool(const QString&)>& fontExists);
