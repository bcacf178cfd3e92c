#pragma once

#include "engine/AccountCheck.h"
#include "mail/TlsOptions.h"
#include "store/AccountRecords.h"
#include "ui/WorkerDialog.h"

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// A field of the account dialog.
enum class AccountField { None, Server, Port, User, Password, Email };

// What the field check refuses first, in the dialog's order: the field and the text that names it.
struct AccountFieldRefusal
{
    AccountField field = AccountField::None;  // None: every field is acceptable
    int textSlot = 0;
};

// The account dialog: server type, server, port, user, password (masked), address and the "only messages
// to this address" option. Test tries the values against the server in a worker dialog over this one;
// while it runs this dialog refuses to close.
class EditAccount : public QDialog
{
    Q_OBJECT

public:
    EditAccount(const AccountSettings& account, TlsOptions tls, QWidget* parent = nullptr,
                HostExistsCheck hostExists = {});

    // The values in the controls.
    AccountSettings values() const;
    bool isTesting() const { return !m_testing.isNull(); }
    // The dialog of the test that runs, else none.
    WorkerDialog* testDialog() const { return m_testing; }

    // Shows the test's outcome (not after Cancel); the window's message box unless a test replaces it.
    std::function<void(const AccountCheckOutcome&)> showOutcome;

    QComboBox* serverTypeBox() const { return m_serverType; }
    QLineEdit* serverEdit() const { return m_server; }
    QLineEdit* portEdit() const { return m_port; }
    QLineEdit* userEdit() const { return m_user; }
    QLineEdit* passwordEdit() const { return m_password; }
    QLineEdit* emailEdit() const { return m_email; }
    QCheckBox* onlyToThisAddressBox() const { return m_onlyToThisAddress; }
    QPushButton* testButton() const { return m_test; }

    void OnOK();
    void OnTest();
    void done(int result) override;

private:
    void OnSelchangeServerType(int index);
    // The field check of OK and Test; a refused field gets the focus and a box that names it.
    bool checkFields();
    QLineEdit* editOf(AccountField field) const;

    TlsOptions m_tls;
    HostExistsCheck m_hostExists;
    QComboBox* m_serverType = nullptr;
    QLineEdit* m_server = nullptr;
    QLineEdit* m_port = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_email = nullptr;
    QCheckBox* m_onlyToThisAddress = nullptr;
    QPushButton* m_test = nullptr;
    QPointer<WorkerDialog> m_testing;
};

// The field check on its own: server, user, password and address filled, without control characters, the
// address not the reserved placeholder, and a port from 1 to 65535.
AccountFieldRefusal CheckAccountFields(const AccountSettings& account, const QString& portText);
