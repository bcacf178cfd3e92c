/*
 * Exercises the main window's import, export and data-folder file choosers while the configuration
 * database is open in this same process. init gives each test a temporary home with its own
 * Documents folder, loads settings, opens CTavrolinDlg with a tray and shell that do nothing, and
 * checks that the SQLite locks are held. A test sends a page command as a URL through the page
 * view's linkClicked signal; visitChooser then waits through a ModalChooser for the modal
 * QFileDialog and runs an action on it that returns a failure text, empty on success. The tests
 * cover the locks kept while browsing, the folders each chooser starts in, the export suffix and
 * filters, and a fast refusal of non-export files while the window keeps answering.
 */
#include "app/AppSettings.h"
#include "base/LanguageTexts.h"
#include "engine/RunControl.h"
#include "startup/LoadSettings.h"
#include "db/OdbcConnection.h"
#include "store/ConfigDatabase.h"
#include "store/ConfigSchema.h"
#include "store/ConnectionExport.h"
#include "store/ConnectionRecords.h"
#include "support/FileLocks.h"
#include "support/TempHome.h"
#include "support/TestLanguageFile.h"
#include "ModalChooser.h"
#include "PageTestMain.h"
#include "ui/CTavrolinDlg.h"
#include "ui/DesktopShell.h"
#include "ui/FileChooser.h"
#include "ui/PageView.h"
#include "ui/TrayIcon.h"

#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

// Reports no tray area and ignores every tray call, so the window runs without a system tray.
class NoTray final : public TrayIcon
{
public:
    bool isAvailable() const override { return false; }
    void WatchForArea() override {}
    void CreateTrayIcon(const QString&, bool) override {}
    void SetTrayTip(const QString&) override {}
    void StartTrayAnimation(int) override {}
    void StopTrayAnimation() override {}
    void ShowTrayBalloon(const QString&, const QString&, int) override {}
    void DeleteTrayIcon() override {}
};

// Refuses every URL by returning false, so nothing is handed to the desktop.
class NoShell final : public DesktopShell
{
public:
    bool open(const QUrl&) override { return false; }
};

QUrl pageCommand(const QString& command, int id = -1)
{
    const QString query = id < 0 ? QString() : QStringLiteral("?") + QString::number(id);
    return QUrl(QStringLiteral("http://tavrolin.invalid/") + command + query);
}

// Cleaned absolute path, so comparisons ignore trailing separators and dot segments.
QString folderOf(const QFileDialog& chooser)
{
    return QDir::cleanPath(chooser.directory().absolutePath());
}

// Returns -1 when the connections cannot be read, a value no real count can take.
int connectionCount()
{
    const auto connections = ReadConnections();
    return connections ? int(connections.value().size()) : -1;
}

}  // namespace

// The window's file choosers with the configuration database open in this process: whatever a chooser
// shows, the process keeps its SQLite locks on tavrolin.db and its -shm.
class FileChooserTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void aChooserOnTheDataFolderKeepsTheDatabaseLocks_data();
    void aChooserOnTheDataFolderKeepsTheDatabaseLocks();
    void qtsOwnTypeGuessingDropsTheDatabaseLocks();
    void choosersStartInTheDocumentsFolderAndImportReturnsToItsLastFolder();
    void anExportTypedWithoutItsSuffixGetsItAndTheImportListsIt();
    void aFileThatIsNoExportIsRefusedAtOnceWhileTheWindowAnswers_data();
    void aFileThatIsNoExportIsRefusedAtOnceWhileTheWindowAnswers();

private:
    // Opens the chooser of a page command, hands it to the action and waits until it is closed.
    QString visitChooser(const QUrl& command, const ModalChooser::Action& action);
    // Chooses the path in the import's chooser, typed whole into its name field.
    QString importTyped(const QString& path);
    QString dataFolder() const { return appSettings().values().m_strDataFolder; }
    QString database() const { return ConfigDatabasePath(dataFolder()); }

    // Members are destroyed in reverse order, so m_window goes before m_shell and m_tray, which it
    // holds references to; cleanup also resets it before m_runs.
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<RunControl> m_runs;
    NoTray m_tray;
    NoShell m_shell;
    std::unique_ptr<CTavrolinDlg> m_window;
};

// A user-dirs.dirs file under the home's config folder names the test's own Documents folder, so
// FileChooser::documentsFolder resolves there. The final check fixes the starting state that every
// test compares against.
void FileChooserTest::init()
{
    m_home = std::make_unique<TempHome>();
    QVERIFY(writeTestLanguageFile(m_home->resDir() + "/english.lang"));
    // A documents folder of the test's own, so that no chooser lists the real home.
    const QString documents = m_home->path() + "/Documents";
    QVERIFY(QDir().mkpath(documents));
    m_home->writeFile("config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"" + QFile::encodeName(documents) + "\"\n");
    appSettings().reset();
    QVERIFY(!LoadSettings(appSettings()).has_value());
    m_runs = std::make_unique<RunControl>(appSettings());
    m_window = std::make_unique<CTavrolinDlg>(appSettings(), *m_runs, m_tray, m_shell);
    m_window->OnInitDialog(false);
    QVERIFY(HoldsSqliteLocks(database()));
}

void FileChooserTest::cleanup()
{
    // Runs are waited on before the window and run control are destroyed and the database is
    // closed.
    m_runs->WaitForRunEnd();
    m_window.reset();
    m_runs.reset();
    configDatabase().close();
    languageTexts().clear();
    appSettings().reset();
    m_home.reset();
}

// The ModalChooser exists before the signal is emitted, so it is already waiting when the modal
// chooser opens. It returns a message naming the command if no chooser showed within 60 seconds,
// and the action's failure text otherwise.
QString FileChooserTest::visitChooser(const QUrl& command, const ModalChooser::Action& action)
{
    ModalChooser chooser(action);
    emit m_window->pageView()->linkClicked(command);
    if (!QTest::qWaitFor([&] { return chooser.done(); }, 60000))
        return QStringLiteral("no chooser showed for ") + command.toString();
    return chooser.failure();
}

// Types the path into the chooser's fileNameEdit and clicks Open. The result is empty when the
// dialog ends Accepted.
QString FileChooserTest::importTyped(const QString& path)
{
    return visitChooser(pageCommand("importconnect"), [&](QFileDialog& chooser) {
        auto* name = chooser.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* buttons = chooser.findChild<QDialogButtonBox*>();
        if (name == nullptr || buttons == nullptr || buttons->button(QDialogButtonBox::Open) == nullptr)
            return QStringLiteral("the chooser has no name field or open button");
        name->setText(path);
        buttons->button(QDialogButtonBox::Open)->click();
        return chooser.result() == QDialog::Accepted ? QString() : QStringLiteral("the typed path was not accepted");
    });
}

// Import needs no id, export needs the connection id in the query, and the data-folder command is
// sent while the settings page is shown.
void FileChooserTest::aChooserOnTheDataFolderKeepsTheDatabaseLocks_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("forAConnection");
    QTest::addColumn<bool>("onTheSettingsPage");
    QTest::newRow("import") << "importconnect" << false << false;
    QTest::newRow("export") << "exportconnect" << true << false;
    QTest::newRow("dataFolder") << "datafolder" << false << true;
}

void FileChooserTest::aChooserOnTheDataFolderKeepsTheDatabaseLocks()
{
    QFETCH(QString, command);
    QFETCH(bool, forAConnection);
    QFETCH(bool, onTheSettingsPage);
    const int id = AddConnection("orders").valueOr(-1);
    QVERIFY(id > 0);
    // An export file beside the database, as a user may keep one there.
    QVERIFY(ExportConnection(appSettings(), id, dataFolder() + "orders" + kExportFileSuffix).ok());
    if (onTheSettingsPage)
        m_window->ShowPage(PageRef::settings());

    const QString failure = visitChooser(pageCommand(command, forAConnection ? id : -1),
                                         [this](QFileDialog& chooser) { return browseAsAView(chooser, dataFolder()); });
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY(HoldsSqliteLocks(database()));
}

// What the window's choosers guard against: Qt's own icon provider looks into files whose names do not
// tell their type, such as the -shm file, and so releases this process's locks on it.
void FileChooserTest::qtsOwnTypeGuessingDropsTheDatabaseLocks()
{
    // Built directly, so none of the window's own chooser setup applies. DontUseNativeDialog makes
    // Qt use its own dialog widget, the one whose icon lookup the comment above describes.
    QFileDialog chooser(m_window.get(), QString(), dataFolder());
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    chooser.show();
    const QString failure = browseAsAView(chooser, dataFolder());
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // This expected loss shows that HoldsSqliteLocks can report a release, which gives meaning to
    // the checks that the locks are held elsewhere.
    QVERIFY(!HoldsSqliteLocks(database()));
}

// Export starts in Documents and suggests lang(530) plus the export suffix, and the data-folder
// chooser starts in the data folder. Import starts in Documents, then in the folder of the last
// file it imported, including a folder reached by typing a whole path.
void FileChooserTest::choosersStartInTheDocumentsFolderAndImportReturnsToItsLastFolder()
{
    const int id = AddConnection("orders").valueOr(-1);
    QVERIFY(id > 0);
    const QString documents = QDir::cleanPath(FileChooser::documentsFolder());
    QCOMPARE(documents, QDir::cleanPath(m_home->path() + "/Documents"));
    const QString exports = m_home->path() + "/exports";
    QVERIFY(QDir().mkpath(exports));
    const QString exported = exports + "/orders" + kExportFileSuffix;
    QVERIFY(ExportConnection(appSettings(), id, exported).ok());

    QString startFolder;
    QString suggested;
    QString failure = visitChooser(pageCommand("exportconnect", id), [&](QFileDialog& chooser) {
        startFolder = folderOf(chooser);
        // value(0) gives an empty string if nothing is preselected.
        suggested = chooser.selectedFiles().value(0);
        return QString();
    });
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(startFolder, documents);
    QCOMPARE(suggested, documents + "/" + lang(530) + kExportFileSuffix);

    failure = visitChooser(pageCommand("datafolder"), [&](QFileDialog& chooser) {
        startFolder = folderOf(chooser);
        return QString();
    });
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(startFolder, QDir::cleanPath(dataFolder()));

    failure = visitChooser(pageCommand("importconnect"), [&](QFileDialog& chooser) {
        startFolder = folderOf(chooser);
        // The action browses to the exports folder before choosing, so the chosen file lies there.
        if (const QString browsed = browseAsAView(chooser, exports); !browsed.isEmpty())
            return browsed;
        // Typed, as selectFile() leaves a name field that has the focus alone.
        auto* name = chooser.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* buttons = chooser.findChild<QDialogButtonBox*>();
        if (name == nullptr || buttons == nullptr || buttons->button(QDialogButtonBox::Open) == nullptr)
            return QStringLiteral("the chooser has no name field or open button");
        name->setText(QFileInfo(exported).fileName());
        buttons->button(QDialogButtonBox::Open)->click();
        return chooser.result() == QDialog::Accepted ? QString() : QStringLiteral("the choice was not accepted");
    });
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(startFolder, documents);
    // The import finishes after the chooser closes, so this polls until the count reaches the
    // original connection plus the imported one.
    QTRY_COMPARE(connectionCount(), 2);  // the chosen file was imported

    failure = visitChooser(pageCommand("importconnect"), [&](QFileDialog& chooser) {
        startFolder = folderOf(chooser);
        return QString();
    });
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(startFolder, QDir::cleanPath(exports));

    // A whole path typed into the name field: the next chooser starts where that file is, not where
    // the chooser stood.
    const QString elsewhere = m_home->path() + "/elsewhere";
    QVERIFY(QDir().mkpath(elsewhere));
    const QString typed = elsewhere + "/typed" + kExportFileSuffix;
    QVERIFY(ExportConnection(appSettings(), id, typed).ok());
    failure = visitChooser(pageCommand("importconnect"), [&](QFileDialog& chooser) {
        auto* name = chooser.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* buttons = chooser.findChild<QDialogButtonBox*>();
        if (name == nullptr || buttons == nullptr || buttons->button(QDialogButtonBox::Open) == nullptr)
            return QStringLiteral("the chooser has no name field or open button");
        name->setText(typed);
        buttons->button(QDialogButtonBox::Open)->click();
        return chooser.result() == QDialog::Accepted ? QString() : QStringLiteral("the typed path was not accepted");
    });
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // A third connection, from the file typed as a whole path.
    QTRY_COMPARE(connectionCount(), 3);
    failure = visitChooser(pageCommand("importconnect"), [&](QFileDialog& chooser) {
        startFolder = folderOf(chooser);
        return QString();
    });
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(startFolder, QDir::cleanPath(elsewhere));
}

// Typing "orders" into the export chooser must create "orders.qvex.db" in Documents and no bare
// "orders". The export and import choosers carry the filter texts compared here.
void FileChooserTest::anExportTypedWithoutItsSuffixGetsItAndTheImportListsIt()
{
    const int id = AddConnection("orders").valueOr(-1);
    QVERIFY(id > 0);
    QString filters;
    // The export's closing message.
    QTimer confirm;
    // Every 20 ms, accepts whatever QMessageBox is the active modal widget, so the export's
    // closing message cannot block the test.
    QObject::connect(&confirm, &QTimer::timeout, &confirm, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->accept();
    });
    confirm.start(20);
    QString failure = visitChooser(pageCommand("exportconnect", id), [&](QFileDialog& chooser) {
        filters = chooser.nameFilters().join('|');
        auto* name = chooser.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* buttons = chooser.findChild<QDialogButtonBox*>();
        if (name == nullptr || buttons == nullptr || buttons->button(QDialogButtonBox::Save) == nullptr)
            return QStringLiteral("the chooser has no name field or save button");
        name->setText(QStringLiteral("orders"));
        buttons->button(QDialogButtonBox::Save)->click();
        return chooser.result() == QDialog::Accepted ? QString() : QStringLiteral("the name was not accepted");
    });
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(filters, QStringLiteral("Tavrolin Export (*.qvex.db)"));
    const QString documents = FileChooser::documentsFolder();
    // Polled, as the file may be written after the chooser has closed.
    QTRY_VERIFY(QFileInfo::exists(documents + "/orders.qvex.db"));
    QVERIFY(!QFileInfo::exists(documents + "/orders"));

    failure = visitChooser(pageCommand("importconnect"), [&](QFileDialog& chooser) {
        filters = chooser.nameFilters().join('|');
        return QString();
    });
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // The import filter text is compared exactly as the chooser holds it.
    QCOMPARE(filters, QStringLiteral("Tavrolin Export (*qvex.db)"));
}

void FileChooserTest::aFileThatIsNoExportIsRefusedAtOnceWhileTheWindowAnswers_data()
{
    QTest::addColumn<QString>("view");        // the definition of TAVROLIN_EXPORT as a view, or
    QTest::addColumn<QString>("linkTo");      // the file of the configuration database a link leads to
    QTest::addColumn<int>("causeSlot");
    // The recursive CTE has no bound and its WHERE clause never holds, so reading the view through
    // would not end. The one-second limit in the test thus requires a refusal without waiting on
    // it.
    const QString endless = QStringLiteral(
        "CREATE VIEW TAVROLIN_EXPORT AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
        "SELECT REAL_EXPORT.* FROM REAL_EXPORT, n WHERE n.i < 0");
    // Both view rows expect cause slot 1459.
    QTest::newRow("endlessRecursiveView") << endless << QString() << 1459;
    QTest::newRow("view") << "CREATE VIEW TAVROLIN_EXPORT AS SELECT * FROM REAL_EXPORT" << QString() << 1459;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QTest::addRow("linkToTheDatabase%s", suffix) << QString() << QString::fromLatin1(suffix) << 1458;
}

// The file is read off the window's thread: the window paints and answers throughout, and a file that is
// no export file is refused within a second, the configuration database's locks kept.
void FileChooserTest::aFileThatIsNoExportIsRefusedAtOnceWhileTheWindowAnswers()
{
    QFETCH(QString, view);
    QFETCH(QString, linkTo);
    QFETCH(int, causeSlot);
    QVERIFY(AddConnection("orders").ok());
    const QString path = m_home->path() + "/hostile" + kExportFileSuffix;
    if (!view.isEmpty()) {
        OdbcConnection file;
        // Opening the connection creates the SQLite file at the export path.
        QVERIFY(file.open(QStringLiteral("DRIVER={SQLite3};Database=") + path).ok());
        // The export table is made under another name, which leaves the name TAVROLIN_EXPORT free
        // for the view.
        QVERIFY(file.execute(CreateTableStatement(kExportTable).replace("TAVROLIN_EXPORT", "REAL_EXPORT")).ok());
        QVERIFY(file.execute("INSERT INTO REAL_EXPORT ([NAME],[ACCOUNTID]) VALUES ('n', -1)").ok());
        QVERIFY(file.execute(view).ok());
    } else {
        if (linkTo == "-journal") {  // a journal lives only for a moment; this one stays
            // Opening the file for writing creates an empty journal, so the link has a file to
            // point to; it is removed at the end of the test.
            QFile journal(database() + linkTo);
            QVERIFY(journal.open(QIODevice::WriteOnly));
        }
        // Creates the link at the export path, pointing to the database file.
        QVERIFY(QFile::link(database() + linkTo, path));
    }

    // A beat on the window's thread: the longest gap between its ticks, and the warning when it shows.
    QElapsedTimer clock;
    qint64 lastTick = -1;
    qint64 longestGap = 0;
    qint64 shownAfter = -1;
    QString shown;
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, &beat, [&] {
        // Gaps are counted only until the warning shows, so the measure covers the time the file
        // is being handled.
        if (lastTick >= 0 && shownAfter < 0)
            longestGap = std::max(longestGap, clock.elapsed() - lastTick);
        lastTick = clock.elapsed();
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Only the first visible message box is recorded and accepted; later ticks just keep the
        // beat.
        if (box == nullptr || !box->isVisible() || shownAfter >= 0)
            return;
        shownAfter = clock.elapsed();
        shown = box->text();
        box->accept();
    });
    beat.start(10);
    // The clock starts just before the import chooser is opened, so shownAfter counts from the
    // import command, including the chooser's own time.
    clock.start();
    const QString failure = importTyped(path);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QTRY_VERIFY_WITH_TIMEOUT(shownAfter >= 0, 20000);
    qInfo() << "refused after" << shownAfter << "ms; longest gap between beats" << longestGap << "ms";
    // The warning is text 535, a newline, then the row's cause text.
    QCOMPARE(shown, testLanguageText(535) + "\n" + testLanguageText(causeSlot));
    QVERIFY2(shownAfter < 1000, qPrintable(QString::number(shownAfter)));
    QVERIFY2(longestGap < 500, qPrintable(QString::number(longestGap)));
    // Nothing was imported: only "orders" remains.
    QCOMPARE(connectionCount(), 1);
    QVERIFY(HoldsSqliteLocks(database()));
    // Removes the journal this test created, so it does not stay beside the database.
    if (linkTo == "-journal")
        QVERIFY(QFile::remove(database() + linkTo));
}

TAVROLIN_PAGE_QTEST_MAIN(FileChooserTest)
#include "file_chooser_test.moc"
