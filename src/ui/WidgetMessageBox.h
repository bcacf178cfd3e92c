#pragma once

#include "base/MessageBox.h"

class QWidget;

// The window mode's message boxes, on the GUI thread.
namespace WidgetMessageBox {

// A modal box owned by the widget given (none: without owner).
void show(QWidget* owner, const QString& text, const QString& caption, MessageIcon icon);

// A modal Yes/No box owned by the widget given (question or warning icon); true for Yes.
bool ask(QWidget* owner, const QString& text, const QString& caption, MessageIcon icon);

// The presenters the window installs: boxes without owner. A box asked for on another thread is shown on
// the GUI thread; the caller does not wait for it.
void present(const QString& text, const QString& caption, MessageIcon icon);
// A Yes/No question; true for Yes.
bool ask(const QString& text, const QString& caption);

}  // namespace WidgetMessageBox
