/*
 * Implements the page context for the main window. It forwards calls to the window, the run
 * control, the desktop shell and the message-box helpers, and it runs each dialog modally over the
 * window. The dialog methods share one pattern: build the dialog with its inputs, exec it, and
 * return its result only when it was accepted, else nullopt or false. The import chooser remembers
 * its folder between calls. The injected clock gives seconds, which Now turns into a date and
 * time.
 */
#include "ui/WindowPageContext.h"

#include "app/AppSettings.h"
#include "engine/MailAccount.h"
#include "engine/RunControl.h"
#include "pages/AccountEditing.h"
#include "store/ConnectionExport.h"
#include "ui/CTavrolinDlg.h"
#include "ui/CreateConnection.h"
#include "ui/DesktopShell.h"
#include "ui/DetectIncomingMailServer.h"
#include "ui/EMLFilter.h"
#include "ui/EMLReset.h"
#include "ui/EditAccount.h"
#include "ui/EditConExcelInfo.h"
#include "ui/EditConnectionAccount.h"
#include "ui/EditConnectionImapSource.h"
#include "ui/EditConnectionODBC.h"
#include "ui/EditConnectionOldMessages.h"
#include "ui/EditConnectionTable.h"
#include "ui/EditFields.h"
#include "ui/FileChooser.h"
#include "ui/TargetWork.h"
#include "ui/WidgetMessageBox.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

WindowPageContext::WindowPageContext(CTavrolinDlg& window, AppSettings& settings, RunControl& runs,
                                     DesktopShell& shell, Clock clock)
    : m_window(window), m_settings(settings), m_runs(runs), m_shell(shell), m_clock(std::move(clock))
{
}

void WindowPageContext::ShowPage(const PageRef& page)
{
    m_window.ShowPage(page);
}

int WindowPageContext::CurrentConnection() const
{
    return m_window.currentConnection();
}

MessageLogFilter WindowPageContext::LogFilter() const
{
    return m_window.logFilter();
}

void WindowPageContext::SetLogFilter(const MessageLogFilter& filter)
{
    m_window.setLogFilter(filter);
}

// The dialog class has this method's name; the leading :: in the body picks the class, not this
// member.
std::optional<NewAccount> WindowPageContext::DetectIncomingMailServer()
{
    ::DetectIncomingMailServer dialog(&m_window);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.detected();
}

// The dialog also gets the TLS options derived from the settings; a cancel returns nullopt.
std::optional<AccountSettings> WindowPageContext::EditAccount(const AccountSettings& account)
{
    ::EditAccount dialog(account, TlsOptionsOf(m_settings), &m_window);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.values();
}

std::optional<Status> WindowPageContext::RunTargetWork(const QString& step, const TargetWork& work)
{
    // The :: reaches the free function; without it, this member would call itself.
    return ::RunTargetWork(&m_window, step, work);
}

void WindowPageContext::OpenTimerDialog()
{
    // Goes through the window's own timer-button handler, so the dialog opens exactly as it does
    // from the button.
    m_window.OnBnClickedTimer();
}

void WindowPageContext::ShowMessage(const QString& text, const QString& caption, MessageIcon icon)
{
    WidgetMessageBox::show(&m_window, text, caption, icon);
}

bool WindowPageContext::Ask(const QString& text, const QString& caption, MessageIcon icon)
{
    return WidgetMessageBox::ask(&m_window, text, caption, icon);
}

namespace {

// The chosen path; empty when the user cancels.
QString chosenPath(FileChooser& chooser)
{
    // A cancelled dialog and an accepted one with no selection both give an empty path; only the
    // first selected file is used.
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return {};
    return chooser.selectedFiles().constFirst();
}

}  // namespace

QString WindowPageContext::ChooseExportFile(const QString& title, const QString& suggestedName)
{
    FileChooser chooser(&m_window, title, FileChooser::documentsFolder(), FileChooser::exportFilter());
    chooser.setAcceptMode(QFileDialog::AcceptSave);
    chooser.setDefaultSuffix(kExportFileSuffix.mid(1));  // a name typed without it stays visible to the import
    chooser.selectFile(suggestedName);
    return chosenPath(chooser);
}

QString WindowPageContext::ChooseImportFile(const QString& title)
{
    // The first import starts in the documents folder, and later ones start in the folder of the
    // last chosen file.
    const QString folder = m_importFolder.isEmpty() ? FileChooser::documentsFolder() : m_importFolder;
    FileChooser chooser(&m_window, title, folder, FileChooser::importFilter());
    chooser.setFileMode(QFileDialog::ExistingFile);
    const QString path = chosenPath(chooser);
    // A cancel leaves the remembered folder as it was.
    if (!path.isEmpty())
        m_importFolder = QFileInfo(path).absolutePath();  // a typed path may lead elsewhere than the folder shown
    return path;
}

QString WindowPageContext::BrowseForFolder(const QString& title, const QString& startFolder)
{
    // No filter is given; the chooser shows only folders and returns the chosen one.
    FileChooser chooser(&m_window, title, startFolder);
    chooser.setFileMode(QFileDialog::Directory);
    chooser.setOption(QFileDialog::ShowDirsOnly);
    return chosenPath(chooser);
}

bool WindowPageContext::OpenOutside(const QUrl& url)
{
    return m_shell.open(url);
}

bool WindowPageContext::RevealFile(const QString& path)
{
    return m_shell.reveal(path);
}

QDateTime WindowPageContext::Now() const
{
    // The clock's seconds since the epoch become local date and time.
    return QDateTime::fromSecsSinceEpoch(m_clock());
}

bool WindowPageContext::IsRunActive() const
{
    // Asks the run control, not the window.
    return m_runs.isRunning();
}

void WindowPageContext::RequestRun(int connectionId)
{
    m_window.RequestRun(connectionId);
}

void WindowPageContext::ShowTrayNotification(const QString& text, const QString& title)
{
    // Tray notices go through the run control.
    m_runs.ShowTrayNotification(text, title);
}

bool WindowPageContext::EditConnectionName(NameDialog dialog, const QString& name, const TextSave& save)
{
    // Create uses its own dialog class, and any other value opens the name editor; both receive
    // save.
    if (dialog == NameDialog::Create)
        return CreateConnection(name, save, &m_window).exec() == QDialog::Accepted;
    // The :: picks the dialog class over this context's member of the same name.
    return ::EditConnectionName(name, save, &m_window).exec() == QDialog::Accepted;
}

bool WindowPageContext::EditConnectionImapSource(const QString& folder, const TextSave& save)
{
    return ::EditConnectionImapSource(folder, save, &m_window).exec() == QDialog::Accepted;
}

bool WindowPageContext::EditConnectionOldMessages(const OldMessageSetting& setting, const OldMessageSave& save)
{
    return ::EditConnectionOldMessages(setting, save, &m_window).exec() == QDialog::Accepted;
}

// The dialog gets a callback that runs AddAccountWithDialogs with this context, so an account
// added from it uses this context's dialogs.
bool WindowPageContext::EditConnectionAccount(int connectionId)
{
    ::EditConnectionAccount dialog(connectionId, [this] { return AddAccountWithDialogs(*this); }, &m_window);
    return dialog.exec() == QDialog::Accepted;
}

bool WindowPageContext::OpenLogFilterDialog()
{
    EMLFilter dialog(m_window.logFilter(), &m_window);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Only an accepted dialog changes the window's filter.
    m_window.setLogFilter(dialog.filter());
    return true;
}

bool WindowPageContext::OpenLogResetDialog(const MessageLogFilter& preset)
{
    EMLReset dialog(preset, &m_window);
    // Returns only whether the dialog was accepted; the dialog starts from the preset given, not
    // from the window's current filter.
    return dialog.exec() == QDialog::Accepted;
}

std::optional<QString> WindowPageContext::ChooseTarget(const QString& connectString)
{
    EditConnectionODBC dialog(connectString, &m_window);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.connectString();
}

std::optional<TableChoice> WindowPageContext::ChooseTable(const QString& connectString, const QString& table,
                                                          const QString& storedFields)
{
    // The language setting chooses the field locale handed to the dialog.
    EditConnectionTable dialog(connectString, table, storedFields, FieldLocale::of(m_settings.values().m_bGerman),
                               &m_window);
    // The table list is filled before exec, so it is already there when the dialog appears.
    dialog.FillTableList();
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.choice();
}

bool WindowPageContext::ShowExcelHint(ExcelHintForm form)
{
    EditConExcelInfo dialog(form, &m_window);
    // The result of exec is ignored: the don't-show-again state is returned however the dialog was
    // closed.
    dialog.exec();
    return dialog.dontShowAgain();
}

bool WindowPageContext::OpenFieldEditor(const FieldEditorInput& input)
{
    EditFields dialog(m_settings, input, &m_window);
    // Over the window when it is large enough, as large as it is.
    if (m_window.isMaximized())
        dialog.setWindowState(Qt::WindowMaximized);
    else if (m_window.width() >= dialog.width() && m_window.height() >= dialog.height())
        dialog.setGeometry(m_window.geometry());
    // A zero-time single shot owned by the dialog runs once exec has started the dialog's event
    // loop, so the first sample is shown after the dialog is up.
    QTimer::singleShot(0, &dialog, &EditFields::ShowFirstSample);
    return dialog.exec() == QDialog::Accepted;
}
