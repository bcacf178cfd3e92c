/*
 * A dialog for a connection name, built on ConnectionDialog, with one line edit seeded with the
 * given name and OK and Cancel buttons. OK trims the text. It refuses an empty name, a name that
 * fails FitsTextColumn and a reserved row name, each with its own message. Any other name goes to
 * the save callback, and the callback's result goes to acceptWhenSaved.
 */
#include "ui/EditConnectionName.h"

#include "base/LanguageTexts.h"
#include "store/ConfigSchema.h"

#include <QLineEdit>

// The public form fixes the six text slots, and the protected one lets a derived dialog supply its
// own.
EditConnectionName::EditConnectionName(const QString& name, PageContext::TextSave save, QWidget* parent)
    : EditConnectionName(Texts{155, 156, 157, 158, 159, 160}, name, std::move(save), parent)
{
}

EditConnectionName::EditConnectionName(const Texts& texts, const QString& name, PageContext::TextSave save,
                                       QWidget* parent)
    : ConnectionDialog(texts.title, texts.prompt, parent), m_texts(texts), m_save(std::move(save))
{
    m_name = addLineEdit(name);
    // Typing replaces the name given, as the proposed name of a new connection is rarely kept.
    m_name->selectAll();
    addButtons(texts.ok, texts.cancel);
}

void EditConnectionName::OnOK()
{
    const QString name = m_name->text().trimmed();
    // The checks run in order and the first one that fails decides the message. Because the text
    // is trimmed, a name of only spaces counts as empty.
    if (name.isEmpty())
        showMessage(lang(m_texts.empty), lang(m_texts.emptyCaption), MessageIcon::Information);
    else if (!FitsTextColumn(name))
        showMessage(lang(1325), lang(m_texts.emptyCaption), MessageIcon::Information);
    else if (IsReservedRowName(name))
        showMessage(lang(1326), lang(m_texts.emptyCaption), MessageIcon::Information);
    else
        acceptWhenSaved(m_save(name));
}
