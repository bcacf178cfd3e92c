#pragma once

#include <QFileDialog>

// Qt's own file dialog for every chooser of the window. The desktop's native dialog reads files inside this
// process to show them, and so does Qt's own with its usual icon provider: opening and closing a file this
// process holds with SQLite drops SQLite's locks on it, and another process then takes the database for
// unused. This one lists names and tells types by name alone.
class FileChooser final : public QFileDialog
{
    Q_OBJECT
public:
    FileChooser(QWidget* parent, const QString& title, const QString& folder, const QString& nameFilter = {});

    // The user's documents folder, where file choosers start (the home folder when it is missing).
    static QString documentsFolder();
    // The connection export file's filters; the import's pattern also takes a name without the dot before
    // its code.
    static QString exportFilter();
    static QString importFilter();
};
