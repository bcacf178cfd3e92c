#pragma once

#include "pages/PageContext.h"
#include "ui/ConnectionDialog.h"

class QButtonGroup;
class QRadioButton;

// What a run does with an imported message: keep, delete or move, one choice; the folder only for a
// move (keep and delete empty it). A move without a folder is warned about but saved; a folder that
// cannot be stored is refused with a message.
class EditConnectionOldMessages : public ConnectionDialog
{
    Q_OBJECT

public:
    EditConnectionOldMessages(const OldMessageSetting& setting, PageContext::OldMessageSave save,
                              QWidget* parent = nullptr);

    QRadioButton* choice(int mode) const;
    QLineEdit* folderEdit() const { return m_folder; }
    // The choice and folder in the controls, the folder trimmed; the mode given when nothing is chosen.
    OldMessageSetting values() const;

protected:
    void OnOK() override;

private:
    void choose(int mode);

    PageContext::OldMessageSave m_save;
    int m_givenMode = 0;
    QButtonGroup* m_choices = nullptr;
    QLineEdit* m_folder = nullptr;
};
