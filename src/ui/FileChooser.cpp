#include "ui/FileChooser.h"

#include "store/ConnectionExport.h"
#include "ui/NameOnlyIconProvider.h"

#include <QDir>
#include <QHeaderView>
#include <QTreeView>
#include <QStandardPaths>

FileChooser::FileChooser(QWidget* parent, const QString& title, const QString& folder, const QString& nameFilter)
    // Built on the root folder, which holds no file of ours, so that nothing is listed before the
    // provider is in place.
    : QFileDialog(parent, title, QDir::rootPath(), nameFilter)
{
    setOption(QFileDialog::DontUseNativeDialog);
    setIconProvider(&NameOnlyIconProvider::instance());
    setDirectory(folder);
    resize(760, 480);
    if (auto* list = findChild<QTreeView*>(QStringLiteral("treeView"))) {
        // Size, type and date shown whole, the name takes the rest.
        list->header()->setStretchLastSection(false);
        list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < list->header()->count(); ++column)
            list->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
}

QString FileChooser::documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath();
}

QString FileChooser::exportFilter()
{
    return QStringLiteral("Tavrolin Export (*%1)").arg(kExportFileSuffix);
}

QString FileChooser::importFilter()
{
    return QStringLiteral("Tavrolin Export (*%1)").arg(kExportFileSuffix.mid(1));
}
