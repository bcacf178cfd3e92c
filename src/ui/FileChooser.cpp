#include "ui/FileChooser.h"

#include "ui/NameOnlyIconProvider.h"

#include <QDir>
#include <QStandardPaths>

FileChooser::FileChooser(QWidget* parent, const QString& title, const QString& folder, const QString& nameFilter)
    // Built on the root folder, which holds no file of ours, so that nothing is listed before the
    // provider is in place.
    : QFileDialog(parent, title, QDir::rootPath(), nameFilter)
{
    setOption(QFileDialog::DontUseNativeDialog);
    setIconProvider(&NameOnlyIconProvider::instance());
    setDirectory(folder);
}

QString FileChooser::documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath();
}
