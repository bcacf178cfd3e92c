#pragma once

#include "base/MessageBox.h"

// The window mode's message boxes: modal boxes without owner, on the GUI thread.
namespace WidgetMessageBox {

void present(const QString& text, const QString& caption, MessageIcon icon);
// A yes/no question on the GUI thread; asked from another thread it is not shown and the answer is no.
bool ask(const QString& text, const QString& caption);
// Opens an http or https address in the desktop's browser.
void openOutside(const QString& address);

}  // namespace WidgetMessageBox
