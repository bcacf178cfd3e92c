/*
 * Builds the shared top and bottom rows of the small dialogs. The top row puts a picture beside an
 * enlarged, wrapping heading. The bottom row holds OK and Cancel, with texts taken from language
 * slots and wired to the dialog's accept and reject.
 */
#include "ui/DialogFrame.h"

#include "base/LanguageTexts.h"
#include "ui/Pictures.h"

#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr int kPictureSize = 32;

}  // namespace

void AddDialogHeading(QBoxLayout& layout, QWidget* dialog, const QString& picture, int headingSlot)
{
    auto* row = new QHBoxLayout;
    auto* icon = new QLabel(dialog);
    // The picture is drawn at 32 by 32 pixels, whatever the size of its source.
    icon->setPixmap(Pictures::icon(picture).pixmap(kPictureSize, kPictureSize));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* heading = new QLabel(lang(headingSlot), dialog);
    heading->setWordWrap(true);
    QFont font = heading->font();
    // The heading is 1.3 times the label's default size, e.g. 9 pt becomes 11.7 pt.
    font.setPointSizeF(font.pointSizeF() * 1.3);
    heading->setFont(font);
    // Stretch 1 gives the heading the rest of the row, so a long text wraps beside the picture
    // instead of widening the dialog.
    row->addWidget(heading, 1);
    layout.addLayout(row);
}

QDialogButtonBox* AddDialogButtons(QBoxLayout& layout, QDialog* dialog, int okSlot, int cancelSlot)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(lang(okSlot));
    buttons->button(QDialogButtonBox::Cancel)->setText(lang(cancelSlot));
    // accept() is virtual: a dialog that checks or works before it closes gets its own.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout.addWidget(buttons);
    return buttons;
}
