/*
 * Builds paths of the program's SVG pictures and icons drawn from them at a set of fixed sizes.
 */
#include "ui/Pictures.h"

#include "app/AppPaths.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace Pictures {

QString path(const QString& name)
{
    return AppPaths::resourceFolder() + QStringLiteral("pictures/") + name + QStringLiteral(".svg");
}

QIcon icon(const QString& name)
{
    QSvgRenderer renderer(path(name));
    QIcon icon;
    // A missing or unreadable file gives a null icon.
    if (!renderer.isValid())
        return icon;
    // Each size gets its own drawing of the whole picture, so the icon never scales a bitmap.
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace Pictures
