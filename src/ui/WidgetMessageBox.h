#pragma once

#include "base/MessageBox.h"

// The window mode's message boxes: modal boxes without owner, on the GUI thread.
namespace WidgetMessageBox {

void present(const QString& text, const QString& caption, MessageIcon icon);

}  // namespace WidgetMessageBox
