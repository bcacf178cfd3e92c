#include "ui/WidgetMessageBox.h"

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

}  // namespace WidgetMessageBox
