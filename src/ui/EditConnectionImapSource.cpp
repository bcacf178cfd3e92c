/*
 * Edits a connection's IMAP folder through a save function passed in. OK saves the trimmed folder
 * once it fits the text column. Default clears the edit and saves an empty folder, whatever was
 * typed.
 */
#include "ui/EditConnectionImapSource.h"

#include "base/LanguageTexts.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>

EditConnectionImapSource::EditConnectionImapSource(const QString& folder, PageContext::TextSave save, QWidget* parent)
    : ConnectionDialog(623, 624, parent), m_save(std::move(save))
{
    m_folder = addLineEdit(folder);
    QDialogButtonBox* buttons = addButtons(625, 626);
    m_default = buttons->addButton(lang(627), QDialogButtonBox::ResetRole);
    connect(m_default, &QPushButton::clicked, this, &EditConnectionImapSource::OnDefault);
}

void EditConnectionImapSource::OnOK()
{
    const QString folder = m_folder->text().trimmed();
    // A folder that does not fit gets a message and keeps the dialog open; nothing is saved.
    if (!FitsTextColumn(folder)) {
        showMessage(lang(1327), lang(623), MessageIcon::Information);
        return;
    }
    acceptWhenSaved(m_save(folder));
}

void EditConnectionImapSource::OnDefault()
{
    // The edit is cleared so it shows the empty value that Default saves.
    m_folder->clear();
    acceptWhenSaved(m_save(QString()));
}
