/*
 * Gives the connection editor's small dialogs a shared frame. The constructor sets the title and
 * an enlarged prompt. Subclasses then add line edits and finally the buttons, whose OK runs the
 * subclass's OnOK. acceptWhenSaved closes the dialog only after a successful save, and otherwise
 * reports through showMessage.
 */
#include "ui/ConnectionDialog.h"

#include "base/LanguageTexts.h"
#include "store/ConfigSchema.h"
#include "ui/WidgetMessageBox.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

ConnectionDialog::ConnectionDialog(int titleSlot, int promptSlot, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(lang(titleSlot));
    showMessage = [this](const QString& text, const QString& caption, MessageIcon icon) {
        WidgetMessageBox::show(this, text, caption, icon);
    };
    m_body = new QVBoxLayout(this);
    auto* prompt = new QLabel(lang(promptSlot), this);
    prompt->setWordWrap(true);
    QFont headingFont = prompt->font();
    // The prompt serves as a heading at 1.3 times the base size, so 10 pt becomes 13 pt.
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.3);
    prompt->setFont(headingFont);
    m_body->addWidget(prompt);
}

QLineEdit* ConnectionDialog::addLineEdit(const QString& text)
{
    auto* edit = new QLineEdit(text, this);
    edit->setMinimumWidth(480);
    m_body->addWidget(edit);
    return edit;
}

QDialogButtonBox* ConnectionDialog::addButtons(int okSlot, int cancelSlot)
{
    auto* buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(lang(okSlot), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(lang(cancelSlot), QDialogButtonBox::RejectRole);
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The stretch keeps the buttons at the bottom as the dialog grows, so addButtons must follow
    // every addLineEdit.
    m_body->addStretch();
    m_body->addWidget(buttons);
    return buttons;
}

void ConnectionDialog::acceptWhenSaved(const Status& saved)
{
    if (saved) {
        accept();
        return;
    }
    showMessage(lang(1317) + QLatin1Char('\n') + saved.error(), lang(1300), MessageIcon::Stop);
}

bool FitsTextColumn(const QString& text)
{
    // Length counts UTF-16 code units, and any control character, such as a newline or tab, fails.
    return text.size() <= kMaxTextColumnLength
           && std::none_of(text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}
