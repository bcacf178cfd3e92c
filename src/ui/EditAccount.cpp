/*
 * Builds and checks the account dialog. values() reads the controls into AccountSettings.
 * CheckAccountFields walks the fields in order and returns the first refusal, which checkFields
 * turns into a message and a focused, selected edit. OK accepts only when no test runs and the
 * fields pass. Test runs CheckAccount on copies of the values, TLS options and host check in a
 * worker dialog, and its outcome is shared with the completion callback.
 */
#include "ui/EditAccount.h"

#include "base/LanguageTexts.h"
#include "mail/HostCheck.h"
#include "store/ConfigSchema.h"
#include "ui/WidgetMessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

bool filledWithoutControls(const QString& text)
{
    // True for non-empty text without any Other_Control character; e.g. "user\tname" is refused,
    // because a tab is a control character.
    return !text.isEmpty()
           && std::none_of(text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

std::optional<int> portOf(const QString& text)
{
    bool ok = false;
    const int port = text.trimmed().toInt(&ok);
    // Takes the whole trimmed number from 1 to 65535: " 993 " gives 993, while "0", "70000", "99x"
    // or an empty text give none.
    if (!ok || port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

QLineEdit* textEdit(QWidget* parent, const QString& text)
{
    auto* edit = new QLineEdit(text, parent);
    edit->setMaxLength(kMaxTextColumnLength);
    return edit;
}

}  // namespace

AccountFieldRefusal CheckAccountFields(const AccountSettings& account, const QString& portText)
{
    // The order matters: the first failing field is the one reported and focused.
    if (!filledWithoutControls(account.server))
        return {AccountField::Server, 1370};
    // The port is checked on its raw text, because values() has already turned a bad port into 0.
    if (!portOf(portText))
        return {AccountField::Port, 1371};
    if (!filledWithoutControls(account.user))
        return {AccountField::User, 1372};
    if (!filledWithoutControls(account.password))
        return {AccountField::Password, 1373};
    if (!filledWithoutControls(account.email))
        return {AccountField::Email, 1374};
    if (IsReservedRowName(account.email))
        return {AccountField::Email, 1375};
    return {};
}

EditAccount::EditAccount(const AccountSettings& account, TlsOptions tls, QWidget* parent, HostExistsCheck hostExists)
    : QDialog(parent), m_tls(std::move(tls)),
      m_hostExists(hostExists ? std::move(hostExists) : SystemHostCheck())
{
    setWindowTitle(lang(97));
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(lang(98), this);
    QFont headingFont = heading->font();
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.3);
    heading->setFont(headingFont);
    layout->addWidget(heading);

    m_serverType = new QComboBox(this);
    // Five types, with texts in slots 92 to 96; each item index is cast directly to ServerType.
    for (int type = 0; type <= 4; ++type)
        m_serverType->addItem(lang(92 + type));
    m_serverType->setCurrentIndex(static_cast<int>(account.serverType));
    m_server = textEdit(this, account.server);
    m_port = new QLineEdit(QString::number(account.port), this);
    // Five digits hold every port up to 65535; portOf still refuses 65536 to 99999.
    m_port->setMaxLength(5);
    m_user = textEdit(this, account.user);
    m_password = textEdit(this, account.password);
    m_password->setEchoMode(QLineEdit::Password);
    m_email = textEdit(this, account.email);
    m_onlyToThisAddress = new QCheckBox(lang(107), this);
    m_onlyToThisAddress->setChecked(account.onlyToThisAddress);

    auto* form = new QFormLayout;
    form->addRow(lang(99), m_serverType);
    form->addRow(lang(102), m_server);
    form->addRow(lang(103), m_port);
    form->addRow(lang(104), m_user);
    form->addRow(lang(105), m_password);
    form->addRow(lang(106), m_email);
    form->addRow(QString(), m_onlyToThisAddress);
    m_server->setMinimumWidth(320);
    layout->addLayout(form);

    auto* buttons = new QDialogButtonBox(this);
    m_test = buttons->addButton(lang(115), QDialogButtonBox::ActionRole);
    QPushButton* ok = buttons->addButton(lang(100), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(lang(101), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    layout->addWidget(buttons);

    // The default shows the outcome's text, caption and icon in a message box; a test may replace
    // this member.
    showOutcome = [this](const AccountCheckOutcome& outcome) {
        WidgetMessageBox::show(this, outcome.text, outcome.caption, outcome.icon);
    };
    // activated fires only on a user's choice, so setting the index in the constructor keeps the
    // stored port.
    connect(m_serverType, &QComboBox::activated, this, &EditAccount::OnSelchangeServerType);
    connect(ok, &QPushButton::clicked, this, &EditAccount::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_test, &QPushButton::clicked, this, &EditAccount::OnTest);
}

AccountSettings EditAccount::values() const
{
    AccountSettings account;
    // The clamp maps an index of -1 (nothing chosen) to type 0 and keeps the cast in range.
    account.serverType = static_cast<ServerType>(std::clamp(m_serverType->currentIndex(), 0, 4));
    account.server = m_server->text().trimmed();
    // An invalid port text is stored as 0 rather than refused; CheckAccountFields is where it gets
    // refused.
    account.port = portOf(m_port->text()).value_or(0);
    account.user = m_user->text();
    account.password = m_password->text();
    account.email = m_email->text().trimmed();
    account.onlyToThisAddress = m_onlyToThisAddress->isChecked();
    return account;
}

void EditAccount::OnSelchangeServerType(int index)
{
    m_port->setText(QString::number(DefaultPort(static_cast<ServerType>(std::clamp(index, 0, 4)))));
}

QLineEdit* EditAccount::editOf(AccountField field) const
{
    switch (field) {
    case AccountField::Server:
        return m_server;
    case AccountField::Port:
        return m_port;
    case AccountField::User:
        return m_user;
    case AccountField::Password:
        return m_password;
    case AccountField::Email:
    case AccountField::None:
        break;
    }
    // Email and None both lead to the address edit, so checkFields always has an edit to focus.
    return m_email;
}

bool EditAccount::checkFields()
{
    const AccountFieldRefusal refusal = CheckAccountFields(values(), m_port->text());
    if (refusal.field == AccountField::None)
        return true;
    WidgetMessageBox::show(this, lang(refusal.textSlot), lang(113), MessageIcon::Information);
    QLineEdit* edit = editOf(refusal.field);
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
    return false;
}

void EditAccount::OnOK()
{
    if (!isTesting() && checkFields())
        accept();
}

void EditAccount::OnTest()
{
    if (isTesting() || !checkFields())
        return;
    auto outcome = std::make_shared<AccountCheckOutcome>();
    // The values are copied when Test is pressed, so edits made during the test do not change what
    // is checked.
    const auto check = [account = values(), tls = m_tls, hostExists = m_hostExists,
                        outcome](const StopFlag& stop, const WorkerDialog::StepReport& showStep) {
        *outcome = CheckAccount(account, tls, hostExists, stop, showStep);
    };
    m_testing = WorkerDialog::openOver(this, lang(117), lang(1318), check, [this, outcome](bool completed) {
        m_testing.clear();
        // Cancel gives completed false, so no outcome is shown.
        if (completed)
            showOutcome(*outcome);
    });
}

void EditAccount::done(int result)
{
    // Never closes under a running test.
    if (!isTesting())
        QDialog::done(result);
}
