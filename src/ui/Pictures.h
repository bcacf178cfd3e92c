#pragma once

#include <QIcon>
#include <QString>

// The program's own pictures: SVG files in the resource folder's "pictures" folder.
namespace Pictures {

// "<resource folder>/pictures/<name>.svg".
QString path(const QString& name);
// An icon drawn from the picture, sharp at every size.
QIcon icon(const QString& name);

}  // namespace Pictures
