#pragma once

#include "pages/PageContext.h"
#include "ui/ConnectionDialog.h"

// The name of a connection: a new one's (CreateConnection) or the current one's. OK takes the name
// trimmed; an empty one, one that cannot be stored and the reserved placeholder are refused with a
// message, and the dialog stays open.
class EditConnectionName : public ConnectionDialog
{
    Q_OBJECT

public:
    EditConnectionName(const QString& name, PageContext::TextSave save, QWidget* parent = nullptr);

    QLineEdit* nameEdit() const { return m_name; }

protected:
    struct Texts { int title, prompt, ok, cancel, empty, emptyCaption; };
    EditConnectionName(const Texts& texts, const QString& name, PageContext::TextSave save, QWidget* parent);
    void OnOK() override;

private:
    Texts m_texts;
    PageContext::TextSave m_save;
    QLineEdit* m_name = nullptr;
};
