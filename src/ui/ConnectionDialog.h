#pragma once

#include "base/MessageBox.h"
#include "base/Result.h"

#include <QDialog>

#include <functional>

class QDialogButtonBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The frame of the connection editor's small dialogs: title, heading prompt, OK and Cancel, and the save
// on OK, after which the dialog closes only when the save succeeded (a failure is shown).
class ConnectionDialog : public QDialog
{
    Q_OBJECT

public:
    using MessageShow = std::function<void(const QString& text, const QString& caption, MessageIcon icon)>;
    // A message box over this dialog unless a test replaces it.
    MessageShow showMessage;

    QPushButton* okButton() const { return m_ok; }

protected:
    ConnectionDialog(int titleSlot, int promptSlot, QWidget* parent);

    QVBoxLayout* body() const { return m_body; }
    QLineEdit* addLineEdit(const QString& text);
    // OK and Cancel with their texts, at the end of the dialog; OK runs OnOK.
    QDialogButtonBox* addButtons(int okSlot, int cancelSlot);
    virtual void OnOK() = 0;
    // Closes with OK when saved; otherwise shows why and stays open.
    void acceptWhenSaved(const Status& saved);

private:
    QVBoxLayout* m_body = nullptr;
    QPushButton* m_ok = nullptr;
};

// A connection name or folder with control characters or more than 255 characters cannot be stored.
bool FitsTextColumn(const QString& text);
