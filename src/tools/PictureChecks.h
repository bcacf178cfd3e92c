#pragma once

#include <QString>
#include <QStringList>

class QImage;
class QRect;
class QWidget;

// What the window pictures are checked for as they are grabbed; a picture that fails one shows a fault.
namespace PictureChecks {

// The first "#NAME#" placeholder a page still holds, empty when every one was filled.
QString LeftOverPlaceholder(const QString& html);

// The visible widgets of a window that reach outside its rectangle, each as its class, name and place.
// Widgets on a scroll area's viewport are left out: they are clipped and scrolled there by design.
QStringList WidgetsOutside(const QWidget& window);

// Whether the area of the image holds a single colour (every third pixel both ways is looked at).
bool IsOneColour(const QImage& image, const QRect& area);

}  // namespace PictureChecks
