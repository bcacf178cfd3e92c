#pragma once

#include "pages/PageContext.h"
#include "ui/ConnectionDialog.h"

// The IMAP folder a connection reads, trimmed; empty is the inbox, which Default saves whatever the edit
// holds. A folder that cannot be stored is refused with a message.
class EditConnectionImapSource : public ConnectionDialog
{
    Q_OBJECT

public:
    EditConnectionImapSource(const QString& folder, PageContext::TextSave save, QWidget* parent = nullptr);

    QLineEdit* folderEdit() const { return m_folder; }
    QPushButton* defaultButton() const { return m_default; }

protected:
    void OnOK() override;

private:
    void OnDefault();

    PageContext::TextSave m_save;
    QLineEdit* m_folder = nullptr;
    QPushButton* m_default = nullptr;
};
