#include "ui/WidgetMessageBox.h"

#include "ui/DesktopShell.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

namespace WidgetMessageBox {

void present(const QString& text, const QString& caption, MessageIcon icon)
{
    const auto show = [=] {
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
        QMessageBox box(kind, caption, text, QMessageBox::Ok);
        box.exec();
    };
    // A box asked for on another thread is shown on the GUI thread; the caller does not wait for it.
    if (QThread::currentThread() == qApp->thread())
        show();
    else
        QMetaObject::invokeMethod(qApp, show, Qt::QueuedConnection);
}

bool ask(const QString& text, const QString& caption)
{
    if (QThread::currentThread() != qApp->thread())
        return false;
    return QMessageBox::question(nullptr, caption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
}

void openOutside(const QString& address)
{
    SystemDesktopShell().open(QUrl(address));
}

}  // namespace WidgetMessageBox
