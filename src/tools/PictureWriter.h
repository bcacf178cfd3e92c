#pragma once

#include <QSize>
#include <QString>

#include <functional>

class CTavrolinDlg;
class QDialog;
class QImage;
class QWidget;

// Writes the window's pictures as PNG files into a folder and checks each as it grabs it: no picture of
// one colour, no page with a placeholder left in it, no visible control outside its window, and for the
// main window a page area that shows something. A picture that fails a check is named on stderr with the
// reason and written all the same, to be looked at; the run counts as failed.
class PictureWriter
{
public:
    explicit PictureWriter(const QString& folder);

    // Runs show, which has the window load a page, and writes the window at the size given once the
    // page is there.
    void page(CTavrolinDlg& window, QSize size, const QString& name, const std::function<void()>& show);
    // The window with the page it shows, at the size given.
    void window(CTavrolinDlg& window, QSize size, const QString& name);
    // The dialog, shown for the picture unless it is shown already, once its pages have loaded and a
    // file chooser lists its folder.
    void dialog(QDialog& dialog, const QString& name);
    // The dialog that open brings up modally, pictured and then cancelled, so that open returns.
    void modalDialog(const std::function<void()>& open, const QString& name);

    // Names the picture and the reason on stderr; the run has failed.
    void fail(const QString& name, const QString& reason);
    bool failed() const { return m_failed; }

private:
    // The checks every picture goes through, then the file; the picture.
    QImage save(QWidget& shown, const QString& name);

    QString m_folder;
    bool m_failed = false;
};
