/*
 * Runs the new-account address dialog. The constructor builds the heading, the address edit and
 * OK/Cancel. OK checks the address and hands a server search to a worker dialog opened over this
 * one. done() keeps the dialog open while that dialog's QPointer is set. The search writes into a
 * NewAccount shared by the search lambda and the completion callback, so the result outlives OnOK.
 */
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

DetectIncomingMailServer::DetectIncomingMailServer(QWidget* parent, HostExistsCheck hostExists)
    : QDialog(parent),
      m_hostExists(hostExists ? std::move(hostExists) : SystemHostCheck())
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
}

void DetectIncomingMailServer::OnOK()
{
    // A second OK while a search runs starts nothing.
    if (isDetecting())
        return;
    const QString address = m_address->text();
    if (!IsAcceptableAddress(address)) {
        WidgetMessageBox::show(this, lang(110), lang(111), MessageIcon::Information);
        return;
    }
    auto found = std::make_shared<NewAccount>();
    // Captures the address, the host check and the shared result by value, not this, so the search
    // touches nothing of the dialog itself.
    const auto search = [address, hostExists = m_hostExists, found](const StopFlag& stop,
                                                                    const WorkerDialog::StepReport&) {
        *found = DetectServer(address, hostExists, stop);
    };
    m_detecting = WorkerDialog::openOver(this, lang(108), lang(114), search, [this, found](bool completed) {
        // Clearing the pointer first makes isDetecting() false again before the dialog ends.
        m_detecting.clear();
        m_result = *found;
        // The account dialog that follows opens with empty server fields: say why, and what to do.
        if (completed && m_result.server.isEmpty())
            WidgetMessageBox::show(this, lang(1358), lang(108), MessageIcon::Information);
        // Cancel in the worker dialog gives completed false, so this dialog ends rejected. The
        // base done is called directly, past this class's override.
        QDialog::done(completed ? Accepted : Rejected);
    });
}

void DetectIncomingMailServer::done(int result)
{
    // Escape or a close request during a search arrives here and is dropped.
    if (!isDetecting())
        QDialog::done(result);
}
