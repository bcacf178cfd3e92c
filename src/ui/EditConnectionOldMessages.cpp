/*
 * A dialog with three radio buttons for the mode and a folder line edit, built on
 * ConnectionDialog. Choosing a mode enables the folder only for Move and clears it for the other
 * modes. values() reads both back, and OK checks that the folder fits its column before handing
 * the setting to the save callback.
 */
#include "ui/EditConnectionOldMessages.h"

#include "base/LanguageTexts.h"

#include <QButtonGroup>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

EditConnectionOldMessages::EditConnectionOldMessages(const OldMessageSetting& setting,
                                                     PageContext::OldMessageSave save, QWidget* parent)
    : ConnectionDialog(389, 392, parent), m_save(std::move(save)), m_givenMode(setting.mode)
{
    m_choices = new QButtonGroup(this);
    // Button ids equal the mode values 0 to 2, so checkedId and button(mode) map straight onto the
    // setting's mode. The captions use consecutive text slots.
    for (int mode = 0; mode <= 2; ++mode) {
        auto* button = new QRadioButton(lang(393 + mode), this);
        m_choices->addButton(button, mode);
        body()->addWidget(button);
    }
    m_folder = addLineEdit(setting.folder);
    addButtons(390, 391);
    connect(m_choices, &QButtonGroup::idClicked, this, &EditConnectionOldMessages::choose);
    // A mode outside the three leaves nothing chosen and the folder open.
    if (QAbstractButton* current = m_choices->button(setting.mode)) {
        current->setChecked(true);
        choose(setting.mode);
    }
}

QRadioButton* EditConnectionOldMessages::choice(int mode) const
{
    return qobject_cast<QRadioButton*>(m_choices->button(mode));
}

void EditConnectionOldMessages::choose(int mode)
{
    const bool moving = mode == static_cast<int>(OldMessageRule::Move);
    if (!moving)
        m_folder->clear();
    m_folder->setEnabled(moving);
}

OldMessageSetting EditConnectionOldMessages::values() const
{
    const int chosen = m_choices->checkedId();
    // checkedId is -1 when nothing is checked, so the given mode passes through unchanged.
    return {chosen < 0 ? m_givenMode : chosen, m_folder->text().trimmed()};
}

void EditConnectionOldMessages::OnOK()
{
    const OldMessageSetting chosen = values();
    if (!FitsTextColumn(chosen.folder)) {
        showMessage(lang(1327), lang(389), MessageIcon::Information);
        return;
    }
    // The warning does not return, so the setting is still saved once it is shown.
    if (chosen.mode == static_cast<int>(OldMessageRule::Move) && chosen.folder.isEmpty())
        showMessage(lang(1328), lang(389), MessageIcon::Warning);
    acceptWhenSaved(m_save(chosen));
}
