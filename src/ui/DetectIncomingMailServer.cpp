#include "ui/DetectIncomingMailServer.h"

#include "base/LanguageTexts.h"
#include "mail/HostCheck.h"
#include "store/ConfigSchema.h"
#include "ui/WidgetMessageBox.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

DetectIncomingMailServer::DetectIncomingMailServer(QWidget* parent, HostExistsCheck hostExists)
    : QDialog(parent),
      m_hostExists(hostExists ? std::move(hostExists) : [](const QString& host) { return HostExists(host); })
{
    setWindowTitle(lang(108));
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(lang(109), this);
    QFont headingFont = heading->font();
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.3);
    heading->setFont(headingFont);
    heading->setWordWrap(true);
    m_address = new QLineEdit(this);
    m_address->setMaxLength(kMaxTextColumnLength);
    m_address->setMinimumWidth(360);
    auto* buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(lang(178), QDialogButtonBox::AcceptRole);
    m_cancel = buttons->addButton(lang(179), QDialogButtonBox::RejectRole);
    m_ok->setDefault(true);
    layout->addWidget(heading);
    layout->addWidget(m_address);
    layout->addWidget(buttons);
    connect(m_ok, &QPushButton::clicked, this, &DetectIncomingMailServer::OnOK);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(&m_watcher, &QFutureWatcher<NewAccount>::finished, this, &DetectIncomingMailServer::detectionFinished);
}

DetectIncomingMailServer::~DetectIncomingMailServer()
{
    // The search holds only its own copies; waiting keeps its end from reaching a dialog that is gone.
    m_watcher.waitForFinished();
}

void DetectIncomingMailServer::OnOK()
{
    if (isDetecting())
        return;
    const QString address = m_address->text();
    if (!IsAcceptableAddress(address)) {
        WidgetMessageBox::show(this, lang(110), lang(111), MessageIcon::Information);
        return;
    }
    m_enteredAddress = address;
    m_address->setEnabled(false);
    m_ok->setEnabled(false);
    m_address->setText(lang(114));
    m_watcher.setFuture(QtConcurrent::run(DetectServer, address, m_hostExists));
}

void DetectIncomingMailServer::detectionFinished()
{
    m_result = m_watcher.result();
    m_address->setText(m_enteredAddress);
    m_address->setEnabled(true);
    m_ok->setEnabled(true);
    m_cancel->setEnabled(true);
    QDialog::done(m_cancelRequested ? Rejected : Accepted);
}

void DetectIncomingMailServer::done(int result)
{
    if (!isDetecting()) {
        QDialog::done(result);
        return;
    }
    // Under a running search the dialog stays; Cancel (or closing) drops the result when it ends.
    if (result == Rejected) {
        m_cancelRequested = true;
        m_cancel->setEnabled(false);
    }
}
