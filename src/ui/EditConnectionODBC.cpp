/*
 * A dialog that builds an ODBC connection string from a page of links, file choosers and a
 * data-source picker, or from the user's own typing. The real string is kept in m_connect. The
 * text field shows it with passwords masked until the edit box is ticked, and from then on the
 * field itself is the string. Every chooser ends in setConnectString, which caps the length and
 * refreshes the field. Test and OK both refuse a string with an unclosed brace first, and Test
 * then reads the target's table list through RunTargetWork.
 */
#include "ui/EditConnectionODBC.h"

#include "base/LanguageTexts.h"
#include "db/ConnectString.h"
#include "db/ConnectionStringMask.h"
#include "db/OdbcEnvironment.h"
#include "db/OdbcInstaller.h"
#include "engine/TargetSettings.h"
#include "engine/TargetTables.h"
#include "pages/DialogLinks.h"
#include "pages/OdbcTargetPage.h"
#include "store/ConfigDatabase.h"
#include "ui/FileChooser.h"
#include "ui/OdbcSourcePicker.h"
#include "ui/PageView.h"
#include "ui/TargetWork.h"
#include "ui/WidgetMessageBox.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kMaxConnectStringLength = 4096;

// Turns an empty driver list into nullopt, so the page builder receives nothing rather than an
// empty list when no driver is installed.
std::optional<QStringList> installedDrivers()
{
    QStringList drivers = OdbcInstaller::installedDrivers();
    if (drivers.isEmpty())
        return std::nullopt;
    return drivers;
}

// The folder of the SQLite file the string names, where the chooser starts; the documents folder else.
QString startFolderOf(const QString& connectString)
{
    const QString database = ConnectStringValue(connectString, QStringLiteral("Database"));
    // Non-SQLite strings, strings with no Database value, and values beginning with file: all fall
    // back to the documents folder, since only a plain path can be split into a folder.
    if (!IsSqliteConnectString(connectString) || database.isEmpty() || database.startsWith(QLatin1String("file:")))
        return FileChooser::documentsFolder();
    const QFileInfo file(database);
    // A relative Database value resolves against the current directory, and a folder that no
    // longer exists also falls back.
    return file.absoluteDir().exists() ? file.absolutePath() : FileChooser::documentsFolder();
}

// The chosen file; empty when the user cancels.
QString chosenFile(FileChooser& chooser, const std::function<int(QDialog&)>& run)
{
    chooser.setFileMode(QFileDialog::ExistingFile);
    // Cancelling, or accepting with no file selected, gives an empty string, which every caller
    // treats as no change.
    if (run(chooser) != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return {};
    return chooser.selectedFiles().constFirst();
}

// A field that cannot be typed into does not look like one.
void makeEditable(QPlainTextEdit* edit, bool editable)
{
    edit->setReadOnly(!editable);
    // The Window background role greys the field while it is read-only.
    edit->viewport()->setBackgroundRole(editable ? QPalette::Base : QPalette::Window);
}

}  // namespace

EditConnectionODBC::EditConnectionODBC(const QString& connectString, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(lang(230));
    auto* layout = new QVBoxLayout(this);
    m_page = new PageView(this);
    m_page->ShowHtml(BuildOdbcTargetPage(installedDrivers()));
    layout->addWidget(m_page, 1);
    m_editBox = new QCheckBox(lang(237), this);
    layout->addWidget(m_editBox);
    m_edit = new QPlainTextEdit(this);
    makeEditable(m_edit, false);
    // Room for about four lines of text plus 12 pixels of margin.
    m_edit->setMaximumHeight(m_edit->fontMetrics().lineSpacing() * 4 + 12);
    layout->addWidget(m_edit);

    auto* buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(lang(232), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(lang(233), QDialogButtonBox::RejectRole);
    m_ok->setDefault(true);
    m_test = new QPushButton(lang(238), this);
    auto* row = new QHBoxLayout;
    row->addWidget(m_test);
    row->addStretch(1);
    row->addWidget(buttons);
    layout->addLayout(row);
    resize(980, 700);

    // The default message box; tests may replace it after construction.
    showMessage = [this](const QString& text, const QString& caption, MessageIcon icon) {
        WidgetMessageBox::show(this, text, caption, icon);
    };
    // The box starts unticked, so the field first shows the masked string.
    setConnectString(connectString);
    connect(m_page, &PageView::linkClicked, this, &EditConnectionODBC::OnLink);
    connect(m_editBox, &QCheckBox::toggled, this, &EditConnectionODBC::OnBnClickedEditConnectString);
    // setPlainText inside this handler emits textChanged again, but the second pass finds the text
    // within the limit and stops.
    connect(m_edit, &QPlainTextEdit::textChanged, this, [this] {
        // The field's limit, which a plain-text edit does not keep itself.
        if (m_edit->toPlainText().size() > kMaxConnectStringLength)
            m_edit->setPlainText(m_edit->toPlainText().left(kMaxConnectStringLength));
    });
    connect(m_test, &QPushButton::clicked, this, &EditConnectionODBC::OnBnClickedTest);
    connect(m_ok, &QPushButton::clicked, this, &EditConnectionODBC::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString EditConnectionODBC::connectString() const
{
    // While editing, the field holds the unmasked string and is returned as it is. Otherwise
    // m_connect is returned, never the masked text on screen.
    return m_editBox->isChecked() ? m_edit->toPlainText() : m_connect;
}

void EditConnectionODBC::setConnectString(const QString& connectString)
{
    // For example, a 5000-character string keeps only its first 4096 characters.
    m_connect = connectString.left(kMaxConnectStringLength);
    // Passwords stay hidden until the user asks to edit the string.
    m_edit->setPlainText(m_editBox->isChecked() ? m_connect : MaskConnectionPasswords(m_connect));
}

void EditConnectionODBC::OnBnClickedEditConnectString()
{
    const bool editing = m_editBox->isChecked();
    // On leaving edit mode, the field holds the real edited text, so it is taken into m_connect
    // before being masked again. On entering edit mode, m_connect is already the real string and
    // the masked field text is dropped.
    if (!editing)
        m_connect = m_edit->toPlainText();
    makeEditable(m_edit, editing);
    // Refreshes the field: unmasked when editing has just begun, masked when it has just ended.
    setConnectString(m_connect);
}

void EditConnectionODBC::OnLink(const QUrl& url)
{
    const QString link = DialogLinks::targetDialog().parse(url);
    // parse yields the link's name. Any other name, including an empty one, does nothing.
    if (link == QLatin1String("excel"))
        SelectExcelFile();
    else if (link == QLatin1String("access"))
        SelectAccessFile();
    else if (link == QLatin1String("odbc"))
        SelectOdbcDataSource();
}

void EditConnectionODBC::SelectExcelFile()
{
    // The driver is looked up by its file pattern, and without one no chooser is shown.
    const QString driver = FindOdbcDriver(QStringLiteral("*.xlsx"));
    if (driver.isEmpty()) {
        showMessage(lang(1340), lang(230), MessageIcon::Information);
        return;
    }
    // The new string replaces the old one entirely, even in edit mode, where the field then shows
    // it unmasked.
    FileChooser chooser(this, lang(234), FileChooser::documentsFolder(), QStringLiteral("MS Excel (*.xls *.xlsx)"));
    const QString path = chosenFile(chooser, runDialog);
    if (!path.isEmpty())
        setConnectString(QStringLiteral("DRIVER=%1;ReadOnly=0;HDR=YES;DSN='';DBQ=%2")
                             .arg(ConnectStringBracedValue(driver), ConnectStringValueText(path)));
}

void EditConnectionODBC::SelectAccessFile()
{
    const QString filter = lang(1341) + QStringLiteral(" (*.db *.sqlite *.sqlite3 *.db3);;") + lang(1352)
                           + QStringLiteral(" (*)");
    // The chooser starts where the current string's SQLite file lies. connectString() is used
    // here, so a string being edited counts.
    FileChooser chooser(this, lang(235), startFolderOf(connectString()), filter);
    const QString path = chosenFile(chooser, runDialog);
    if (path.isEmpty())
        return;
    // The file is chosen before the driver is looked up, so a missing driver never stops the
    // choice.
    QString driver = FindOdbcDriver(kConfigDriverPattern);
    if (driver.isEmpty())
        driver = kConfigDriverPattern;  // the string still names it, and Test says what is missing
    setConnectString(SqliteFileConnectString(driver, path, QStringLiteral("NoCreat=1")));
}

void EditConnectionODBC::SelectOdbcDataSource()
{
    OdbcSourcePicker picker(OdbcEnvironment::instance().dataSources(), OdbcInstaller::installedDrivers(), this);
    // An accepted picker that returns an empty string leaves the current string untouched.
    if (runDialog(picker) == QDialog::Accepted && !picker.connectString().isEmpty())
        setConnectString(picker.connectString());
}

bool EditConnectionODBC::checkBraces()
{
    // connectString() is checked, so a brace left open while editing is caught before OK or Test
    // uses the string.
    if (!HasUnclosedBrace(connectString()))
        return true;
    showMessage(lang(1350), lang(230), MessageIcon::Warning);
    return false;
}

void EditConnectionODBC::OnBnClickedTest()
{
    if (!checkBraces())
        return;
    // The table list is read, not only the connection opened: a driver may open any file and fail
    // only when it reads from it.
    const auto test = [connect = connectString()](const OdbcConnectOptions& options, const StopFlag&) {
        return ReadTargetTables(connect, options).status();
    };
    const std::optional<Status> tested = RunTargetWork(this, lang(1346), test);
    // No result gives no message. A Status, whether success or failure, is always reported.
    if (!tested)
        return;
    if (tested->ok())
        showMessage(lang(241), lang(242), MessageIcon::Information);
    else
        showMessage(tested->error(), lang(240), MessageIcon::Stop);
}

void EditConnectionODBC::OnOK()
{
    // A string with an open brace keeps the dialog open after the warning.
    if (checkBraces())
        accept();
}
