/*
 * Grabs the window and its dialogs into image files and checks each picture, recording any failure
 * without stopping. A picture is taken only after the event loop has run: loadPages waits for page
 * loads, listFolder waits for a chooser's listing, and pause lets layouts settle. Every path ends
 * in save, which runs the common checks and writes the file.
 */
#include "tools/PictureWriter.h"

#include "tools/PictureChecks.h"
#include "ui/CTavrolinDlg.h"
#include "ui/PageView.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QImage>
#include <QPixmap>
#include <QTimer>

#include <cstdio>
#include <set>

namespace {

// Cap in milliseconds on waiting for page loads and for a folder listing.
constexpr int kLoadMs = 10000;

// Time for the event loop: layouts settle, views paint.
void pause(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs start, which has the views load their pages, and the event loop until each has finished a load
// with no other one pending, or the time is up; then a second for them to paint. False when the time ran out.
bool loadPages(const QList<PageView*>& views, const std::function<void()>& start)
{
    std::set<const PageView*> loaded;
    const auto allLoaded = [&] { return loaded.size() == size_t(views.size()); };
    QEventLoop loop;
    for (const PageView* view : views) {
        // The loop is the context, so the handler goes away with the loop and its references to
        // these locals cannot outlive them. It is connected before start runs, so loads that start
        // begins are caught.
        QObject::connect(view, &QWebEngineView::loadFinished, &loop, [&, view] {
            // A load that a newer one replaced ends too: only the last counts.
            if (view->page()->isLoading())
                return;
            loaded.insert(view);
            if (allLoaded())
                loop.quit();
        });
    }
    start();
    if (views.isEmpty())
        return true;
    // start may finish every load itself; then the loop is not entered.
    if (!allLoaded()) {
        QTimer::singleShot(kLoadMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    pause(1000);
    return allLoaded();
}

// Until the chooser's model has listed the folder shown (it lists on a thread of its own), or the time is up.
bool listFolder(QFileDialog& chooser)
{
    const auto* model = chooser.findChild<QFileSystemModel*>();
    if (model == nullptr)
        return false;
    const QString folder = chooser.directory().absolutePath();
    // Polls every 50 ms, at most 200 times; an empty folder never counts as listed.
    for (int waited = 0; waited < kLoadMs; waited += 50) {
        if (model->rowCount(model->index(folder)) > 0)
            return true;
        pause(50);
    }
    return false;
}

QList<PageView*> visiblePages(const QWidget& widget)
{
    QList<PageView*> views;
    for (PageView* view : widget.findChildren<PageView*>()) {
        // Visibility is relative to the widget, so a dialog's pages are found before the dialog
        // itself is shown.
        if (view->isVisibleTo(&widget))
            views << view;
    }
    return views;
}

}  // namespace

PictureWriter::PictureWriter(const QString& folder) : m_folder(folder) {}

void PictureWriter::fail(const QString& name, const QString& reason)
{
    std::fprintf(stderr, "tavrolin-screens: %s: %s\n", qPrintable(name), qPrintable(reason));
    m_failed = true;
}

void PictureWriter::page(CTavrolinDlg& window, QSize size, const QString& name, const std::function<void()>& show)
{
    if (!loadPages({window.pageView()}, show))
        fail(name, QStringLiteral("the page did not load"));
    this->window(window, size, name);
}

void PictureWriter::window(CTavrolinDlg& window, QSize size, const QString& name)
{
    window.resize(size);
    pause(500);
    const QImage image = save(window, name);
    const qreal ratio = image.devicePixelRatio();
    const QRect page = window.currentLayout().page;
    // The layout's page is in logical pixels and the image in device pixels. With ratio 2, a page
    // at 10,20 of 100x50 is checked at 20,40 of 200x100, clipped to the image.
    if (PictureChecks::IsOneColour(image, QRect(page.topLeft() * ratio, page.size() * ratio).intersected(image.rect())))
        fail(name, QStringLiteral("the page area is blank"));
}

void PictureWriter::dialog(QDialog& dialog, const QString& name)
{
    // Read before showing, so a dialog that was already visible stays shown.
    const bool shownHere = !dialog.isVisible();
    if (!loadPages(visiblePages(dialog), [&dialog] { dialog.show(); }))
        fail(name, QStringLiteral("a page did not load"));
    if (auto* chooser = qobject_cast<QFileDialog*>(&dialog); chooser && !listFolder(*chooser))
        fail(name, QStringLiteral("the chooser lists nothing in ") + chooser->directory().absolutePath());
    pause(300);
    save(dialog, name);
    if (shownHere)
        dialog.hide();
}

void PictureWriter::modalDialog(const std::function<void()>& open, const QString& name)
{
    bool pictured = false;
    QTimer poll;
    // open blocks in the dialog's event loop, and this timer runs inside it. It pictures the first
    // active modal dialog and rejects it, so that open can return.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* shown = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (shown == nullptr)
            return;
        poll.stop();
        pictured = true;
        dialog(*shown, name);
        shown->reject();
    });
    poll.start(50);
    open();
    if (!pictured)
        fail(name, QStringLiteral("no dialog opened"));
}

QImage PictureWriter::save(QWidget& shown, const QString& name)
{
    for (const PageView* view : visiblePages(shown)) {
        if (const QString left = PictureChecks::LeftOverPlaceholder(view->html()); !left.isEmpty())
            fail(name, QStringLiteral("its page holds the placeholder ") + left);
    }
    for (const QString& widget : PictureChecks::WidgetsOutside(shown))
        fail(name, widget + QStringLiteral(" lies outside ") + QString::number(shown.width()) + u'x'
                       + QString::number(shown.height()));
    const QImage image = shown.grab().toImage();
    if (PictureChecks::IsOneColour(image, image.rect()))
        fail(name, QStringLiteral("it is of one colour"));
    // The file format follows the name's suffix. The image is returned even when a check or the
    // write failed.
    if (!image.save(m_folder + u'/' + name))
        fail(name, QStringLiteral("it cannot be written into ") + m_folder);
    return image;
}
