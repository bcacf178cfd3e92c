/*
 * Shows one of the two Excel hints as an HTML page, with OK and a "do not show again" box. The
 * window title's text slot depends on which form is shown.
 */
#include "ui/EditConExcelInfo.h"

#include "base/LanguageTexts.h"
#include "ui/PageView.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

EditConExcelInfo::EditConExcelInfo(ExcelHintForm form, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(lang(form == ExcelHintForm::First ? 417 : 509));
    auto* layout = new QVBoxLayout(this);
    m_page = new PageView(this);
    m_page->ShowHtml(BuildExcelHintPage(form));
    layout->addWidget(m_page, 1);
    m_dontShowAgain = new QCheckBox(lang(508), this);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(lang(416), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    auto* row = new QHBoxLayout;
    row->addWidget(m_dontShowAgain, 1);
    row->addWidget(buttons);
    layout->addLayout(row);
    resize(900, 620);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

bool EditConExcelInfo::dontShowAgain() const
{
    // Escape or the window's close button ends the dialog rejected, so the box only counts after
    // OK.
    return result() == QDialog::Accepted && m_dontShowAgain->isChecked();
}
