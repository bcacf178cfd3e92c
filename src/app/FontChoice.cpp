/*
 * Picks the user-interface fonts for a screen scale, asking the caller's exists callback which
 * faces are installed. ScaleForDpi maps dots per inch to one of four percent steps, and
 * ChooseUiFonts multiplies base pixel heights by that percent.
 */
#include "app/FontChoice.h"

#include <initializer_list>

namespace {

// The first face that exists; the last one when none does (the toolkit substitutes it).
QString firstExisting(std::initializer_list<const char*> faces, const std::function<bool(const QString&)>& exists)
{
    for (const char* face : faces) {
        if (exists(QString::fromLatin1(face)))
            return QString::fromLatin1(face);
    }
    // The list must not be empty: the last face is returned unchecked.
    return QString::fromLatin1(*(faces.end() - 1));
}

}  // namespace

int ScaleForDpi(int dpi)
{
    // Examples: 96 dpi gives 100, 144 gives 150, and -1 gives 100.
    if (dpi >= 192)
        return 200;
    if (dpi >= 144)
        return 150;
    if (dpi >= 120)
        return 125;
    return 100;
}

UiFonts ChooseUiFonts(int scale, const std::function<bool(const QString&)>& exists)
{
    UiFonts fonts;
    // Integer division truncates: at 125 % the text height is 18 * 125 / 100 = 22.
    fonts.text = {firstExisting({"Segoe UI", "Noto Sans", "DejaVu Sans", "Sans Serif"}, exists), 18 * scale / 100};
    if (exists(QStringLiteral("Segoe UI Light")))
        fonts.heading = {QStringLiteral("Segoe UI Light"), 34 * scale / 100};
    else
        fonts.heading = {firstExisting({"Noto Sans Light", "DejaVu Sans", "Sans Serif"}, exists), 26 * scale / 100};
    if (exists(QStringLiteral("Consolas")))
        fonts.log = {QStringLiteral("Consolas"), 16 * scale / 100};
    else
        fonts.log = {firstExisting({"Verdana", "DejaVu Sans Mono", "Monospace"}, exists), 15 * scale / 100};
    // The edit font is a copy of the log font, face and height alike.
    fonts.edit = fonts.log;
    return fonts;
}
