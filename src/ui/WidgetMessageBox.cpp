#include "ui/WidgetMessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

namespace WidgetMessageBox {

void show(QWidget* owner, const QString& text, const QString& caption, MessageIcon icon)
{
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
    QMessageBox box(kind, caption, text, QMessageBox::Ok, owner);
    box.exec();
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
    return QMessageBox::question(nullptr, caption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
}

}  // namespace WidgetMessageBox
