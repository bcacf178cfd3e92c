#pragma once

#include "store/AccountRecords.h"
#include "ui/ServerDetection.h"

#include <QDialog>
#include <QFutureWatcher>

class QLabel;
class QLineEdit;
class QPushButton;

// Asks for the e-mail address of a new account and finds its incoming server off the GUI thread. Cancel
// while the search runs drops its result: the dialog ends, rejected, as soon as the search is over; it
// never closes under a running search.
class DetectIncomingMailServer : public QDialog
{
    Q_OBJECT

public:
    explicit DetectIncomingMailServer(QWidget* parent = nullptr, HostExistsCheck hostExists = {});
    ~DetectIncomingMailServer() override;

    // Valid after the dialog ended with OK.
    const NewAccount& detected() const { return m_result; }
    bool isDetecting() const { return m_watcher.isRunning(); }

    QLineEdit* addressEdit() const { return m_address; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

    void done(int result) override;

private:
    void OnOK();
    void detectionFinished();

    HostExistsCheck m_hostExists;
    QLineEdit* m_address = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QString m_enteredAddress;
    NewAccount m_result;
    bool m_cancelRequested = false;
    QFutureWatcher<NewAccount> m_watcher;
};
