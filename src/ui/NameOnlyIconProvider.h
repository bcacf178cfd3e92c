#pragma once

#include <QFileIconProvider>
#include <QMimeDatabase>

// Icons and type names of a file chooser's entries, told by name alone. Qt's own provider looks inside
// files whose names do not say their type, and opening and closing a file that this process holds with
// SQLite (the configuration database, its -shm, a target) drops SQLite's locks on it.
class NameOnlyIconProvider final : public QFileIconProvider
{
public:
    QIcon icon(IconType type) const override { return QFileIconProvider::icon(type); }
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;

    // The one provider of every chooser: a dialog does not own its provider, and the chooser's model may
    // still use it while the dialog goes.
    static NameOnlyIconProvider& instance();

private:
    QMimeType mimeTypeOf(const QFileInfo& info) const;

    QMimeDatabase m_mimeTypes;
};
