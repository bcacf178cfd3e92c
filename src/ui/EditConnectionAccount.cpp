/*
 * Edits a connection's account and its three filter lists. The constructor reads the stored
 * account and tagged filter text, and splits it into the SENDER, SUBJECT and IGNORE elements for
 * the three lists. filter() joins the edits back into tagged elements in the same order. OnOK
 * saves both through acceptWhenSaved. kTags is indexed by the List values, so the two orders must
 * match.
 */
#include "ui/EditConnectionAccount.h"

#include "base/LanguageTexts.h"
#include "store/ConnectionFields.h"
#include "store/TaggedText.h"
#include "ui/RecordCombos.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Indexed by List: Sender 0, Subject 1, Ignore 2.
const char* const kTags[] = {"SENDER", "SUBJECT", "IGNORE"};
const QString kAll = QStringLiteral("*");

// The rich edit's limit: what is pasted beyond it is cut.
void limitLength(QPlainTextEdit* edit)
{
    const QString text = edit->toPlainText();
    // setPlainText fires textChanged again; the second call finds the text within the limit and
    // returns, so there is no loop.
    if (text.size() <= EditConnectionAccount::kMaxListLength)
        return;
    edit->setPlainText(text.left(EditConnectionAccount::kMaxListLength));
    edit->moveCursor(QTextCursor::End);
}

}  // namespace

EditConnectionAccount::EditConnectionAccount(int connectionId, AddAccount addAccount, QWidget* parent)
    : ConnectionDialog(167, 170, parent), m_connectionId(connectionId), m_addAccount(std::move(addAccount))
{
    int accountId = -1;
    QString stored;
    GetConnectionAccount(connectionId, accountId, stored);

    auto* accountRow = new QHBoxLayout;
    m_account = new QComboBox(this);
    m_account->setMinimumWidth(420);
    m_add = new QPushButton(lang(180), this);
    m_add->setAutoDefault(false);
    accountRow->addWidget(m_account, 1);
    accountRow->addWidget(m_add);
    body()->addLayout(accountRow);
    auto* filterHeading = new QLabel(lang(181), this);
    filterHeading->setFont(body()->itemAt(0)->widget()->font());
    body()->addWidget(filterHeading);
    addList(Sender, 182, 184, XmlGetElement(stored, QLatin1String(kTags[Sender])));
    addList(Subject, 183, 185, XmlGetElement(stored, QLatin1String(kTags[Subject])));
    addList(Ignore, 213, 214, XmlGetElement(stored, QLatin1String(kTags[Ignore])));
    addButtons(168, 169);

    FillAccountCombo(*m_account);
    selectAccount(accountId);
    connect(m_add, &QPushButton::clicked, this, &EditConnectionAccount::OnAddAccount);
    // With no account, the dialog is disabled and a single-shot timer starts the add 100 ms later,
    // after the constructor has returned. The dialog is enabled again whatever the add returns.
    if (m_account->count() == 0) {
        setEnabled(false);
        m_firstAdd.setSingleShot(true);
        m_firstAdd.setInterval(100);
        connect(&m_firstAdd, &QTimer::timeout, this, [this] {
            OnAddAccount();
            setEnabled(true);
        });
        m_firstAdd.start();
    }
}

void EditConnectionAccount::addList(List list, int boxSlot, int explanationSlot, const QString& text)
{
    FilterList& filterList = m_lists[list];
    filterList.box = new QCheckBox(lang(boxSlot), this);
    filterList.edit = new QPlainTextEdit(this);
    filterList.edit->setFixedHeight(filterList.edit->fontMetrics().lineSpacing() * 3);
    auto* explanation = new QLabel(lang(explanationSlot), this);
    explanation->setWordWrap(true);
    body()->addWidget(filterList.box);
    body()->addWidget(filterList.edit);
    body()->addWidget(explanation);

    const QString trimmed = text.trimmed();
    // The sender and subject lists stand at "*" (everything) when off; the ignore list is empty then.
    const bool on = list == Ignore ? !trimmed.isEmpty() : !trimmed.isEmpty() && trimmed != kAll;
    filterList.box->setChecked(on);
    filterList.edit->setPlainText(on || list == Ignore ? text : kAll);
    filterList.edit->setEnabled(on);
    limitLength(filterList.edit);
    connect(filterList.edit, &QPlainTextEdit::textChanged, this, [edit = filterList.edit] { limitLength(edit); });
    connect(filterList.box, &QCheckBox::clicked, this, [this, list](bool checked) { OnListBox(list, checked); });
}

void EditConnectionAccount::OnListBox(List list, bool checked)
{
    QPlainTextEdit* edit = m_lists[list].edit;
    // Checking sender or subject clears the "*" for typing, and unchecking puts the "*" back.
    // Ignore keeps its text when checked and is emptied when unchecked.
    if (list != Ignore)
        edit->setPlainText(checked ? QString() : kAll);
    else if (!checked)
        edit->clear();
    edit->setEnabled(checked);
}

void EditConnectionAccount::selectAccount(int accountId)
{
    m_account->setCurrentIndex(m_account->findData(accountId));
    ChooseSingleEntry(*m_account);
}

void EditConnectionAccount::OnAddAccount()
{
    // Without an add function the button does nothing.
    if (!m_addAccount)
        return;
    const std::optional<int> added = m_addAccount();
    if (!added)
        return;
    // The combo is refilled so the new account appears, and that account is then chosen by its id.
    FillAccountCombo(*m_account);
    selectAccount(*added);
}

QString EditConnectionAccount::filter() const
{
    QString tagged;
    for (const List list : {Sender, Subject, Ignore})
        tagged += XmlElement(QLatin1String(kTags[list]), m_lists[list].edit->toPlainText());
    return tagged;
}

void EditConnectionAccount::OnOK()
{
    // With no account chosen, a warning is shown and nothing is saved.
    if (m_account->currentIndex() < 0) {
        showMessage(lang(551), lang(550), MessageIcon::Warning);
        return;
    }
    acceptWhenSaved(SetConnectionAccount(m_connectionId, m_account->currentData().toInt(), filter()));
}
