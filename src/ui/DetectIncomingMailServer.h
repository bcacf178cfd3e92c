#pragma once

#include "store/AccountRecords.h"
#include "ui/WorkerDialog.h"
#include "ui/ServerDetection.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QLineEdit;
class QPushButton;

// Asks for the e-mail address of a new account and finds its incoming server in a worker dialog over this
// one. Cancel there stops the search and this dialog ends, rejected; it never closes under a running search.
class DetectIncomingMailServer : public QDialog
{
    Q_OBJECT

public:
    explicit DetectIncomingMailServer(QWidget* parent = nullptr, HostExistsCheck hostExists = {});

    // Valid after the dialog ended with OK.
    const NewAccount& detected() const { return m_result; }
    bool isDetecting() const { return !m_detecting.isNull(); }
    // The dialog of the search that runs, else none.
    WorkerDialog* searchDialog() const { return m_detecting; }

    QLineEdit* addressEdit() const { return m_address; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

    void done(int result) override;

private:
    void OnOK();

    HostExistsCheck m_hostExists;
    QLineEdit* m_address = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    NewAccount m_result;
    QPointer<WorkerDialog> m_detecting;
};
