#pragma once

class QBoxLayout;
class QDialog;
class QDialogButtonBox;
class QString;
class QWidget;

// The frame of the small dialogs. The top row: their picture (res/pictures/<picture>.svg) and the heading
// text, added to the layout.
void AddDialogHeading(QBoxLayout& layout, QWidget* dialog, const QString& picture, int headingSlot);

// OK and Cancel with their texts at the bottom, wired to the dialog's accept() and reject().
QDialogButtonBox* AddDialogButtons(QBoxLayout& layout, QDialog* dialog, int okSlot, int cancelSlot);
