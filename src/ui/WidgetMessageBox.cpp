/*
 * Shows modal message boxes for the window through one helper. The helper maps the program's icon
 * kind to Qt's and runs a QMessageBox. The presenters without an owner check the calling thread
 * first. A notice from another thread is queued to the GUI thread, and a question from another
 * thread returns false without showing anything.
 */
#include "ui/WidgetMessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

namespace WidgetMessageBox {

namespace {

// Texts carry user data (addresses, names): shown as plain text, never as markup.
int exec(QWidget* owner, const QString& text, const QString& caption, MessageIcon icon,
         QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    // Information is the start value, so the Information case and any value not listed both show
    // the information icon.
    QMessageBox::Icon kind = QMessageBox::Information;
    switch (icon) {
    case MessageIcon::Warning:
        kind = QMessageBox::Warning;
        break;
    case MessageIcon::Stop:
        kind = QMessageBox::Critical;
        break;
    case MessageIcon::Question:
        kind = QMessageBox::Question;
        break;
    case MessageIcon::Information:
        break;
    }
    QMessageBox box(kind, caption, text, buttons, owner);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(defaultButton);
    return box.exec();
}

}  // namespace

void show(QWidget* owner, const QString& text, const QString& caption, MessageIcon icon)
{
    exec(owner, text, caption, icon, QMessageBox::Ok, QMessageBox::Ok);
}

bool ask(QWidget* owner, const QString& text, const QString& caption, MessageIcon icon)
{
    // No is the default button, so pressing Enter answers No; any result other than Yes gives
    // false.
    return exec(owner, text, caption, icon, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void present(const QString& text, const QString& caption, MessageIcon icon)
{
    if (QThread::currentThread() == qApp->thread())
        show(nullptr, text, caption, icon);
    else
        QMetaObject::invokeMethod(qApp, [=] { show(nullptr, text, caption, icon); }, Qt::QueuedConnection);
}

bool ask(const QString& text, const QString& caption)
{
    // A question needs its answer: from another thread nobody can give one in time.
    if (QThread::currentThread() != qApp->thread())
        return false;
    return ask(nullptr, text, caption, MessageIcon::Question);
}

}  // namespace WidgetMessageBox
