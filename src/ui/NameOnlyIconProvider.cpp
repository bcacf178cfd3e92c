#include "ui/NameOnlyIconProvider.h"

#include <QFileInfo>

QMimeType NameOnlyIconProvider::mimeTypeOf(const QFileInfo& info) const
{
    // The name without its folder: the database cannot reach the file.
    return m_mimeTypes.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
}

QIcon NameOnlyIconProvider::icon(const QFileInfo& info) const
{
    if (info.isDir())
        return QFileIconProvider::icon(Folder);
    const QMimeType mimeType = mimeTypeOf(info);
    const QIcon fallback = QFileIconProvider::icon(File);
    return QIcon::fromTheme(mimeType.iconName(), QIcon::fromTheme(mimeType.genericIconName(), fallback));
}

QString NameOnlyIconProvider::type(const QFileInfo& info) const
{
    const QMimeType mimeType = info.isDir() ? m_mimeTypes.mimeTypeForName(QStringLiteral("inode/directory")) : mimeTypeOf(info);
    // A name that says nothing of its type: its ending, as a file manager shows it.
    if (mimeType.isDefault() && !info.suffix().isEmpty())
        return info.suffix().toUpper() + QStringLiteral(" file");
    return mimeType.comment().isEmpty() ? mimeType.name() : mimeType.comment();
}

NameOnlyIconProvider& NameOnlyIconProvider::instance()
{
    static NameOnlyIconProvider provider;
    return provider;
}
