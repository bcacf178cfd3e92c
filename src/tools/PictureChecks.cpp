/*
 * Checks applied to grabbed window pictures: a page that still holds a placeholder, visible
 * widgets that reach outside their window, and an image area of one colour. WidgetsOutside walks
 * every descendant and skips hidden widgets and those inside their own window or on a scroll
 * area's viewport. It then compares each remaining widget's rectangle, in window coordinates, with
 * the window's.
 */
#include "tools/PictureChecks.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QRegularExpression>
#include <QWidget>

#include <set>

namespace PictureChecks {

namespace {

// Scrolled content, or a window of its own (a popup, a dialog over this one): not laid out in the window.
bool isPlacedElsewhere(const QWidget& widget, const QWidget& window)
{
    // Walks from the widget up to the window; the widget itself counts if it is a window.
    for (const QWidget* w = &widget; w != &window; w = w->parentWidget()) {
        if (w->isWindow())
            return true;
        const auto* area = qobject_cast<const QAbstractScrollArea*>(w->parentWidget());
        if (area && area->viewport() == w)
            return true;
    }
    return false;
}

QString described(const QWidget& widget, const QRect& place)
{
    return QStringLiteral("%1 \"%2\" at %3,%4 %5x%6")
        .arg(QString::fromLatin1(widget.metaObject()->className()), widget.objectName())
        .arg(place.x())
        .arg(place.y())
        .arg(place.width())
        .arg(place.height());
}

}  // namespace

QString LeftOverPlaceholder(const QString& html)
{
    static const QRegularExpression placeholder(QStringLiteral("#[A-Z0-9]+#"));
    // Matches "#NAME#" or "#A1#" but not "#name#" or "##"; captured() is empty when nothing
    // matches.
    return placeholder.match(html).captured();
}

QStringList WidgetsOutside(const QWidget& window)
{
    QStringList outside;
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isVisible() || isPlacedElsewhere(*widget, window))
            continue;
        const QRect place(widget->mapTo(&window, QPoint(0, 0)), widget->size());
        if (!window.rect().contains(place))
            outside << described(*widget, place);
    }
    return outside;
}

bool IsOneColour(const QImage& image, const QRect& area)
{
    std::set<QRgb> colours;
    for (int y = area.top(); y <= area.bottom(); y += 3) {
        for (int x = area.left(); x <= area.right(); x += 3) {
            // Stops at the second colour seen. An empty area never enters the loops and counts as
            // one colour.
            colours.insert(image.pixel(x, y));
            if (colours.size() > 1)
                return false;
        }
    }
    return true;
}

}  // namespace PictureChecks
