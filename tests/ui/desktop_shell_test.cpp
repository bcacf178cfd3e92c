/*
 * Checks the desktop shell's open and reveal calls without a real desktop. PATH is pointed at the
 * temporary home so that no opener program is found, and every message box the shell asks for is
 * recorded as "caption|text" instead of being shown. Reveal is tried with no session bus, then on
 * a private dbus-daemon where an exported object answers ShowItems, and last after that object's
 * service name has been given up. The bus, its connection named "file-manager" and the recorded
 * list are shared between tests, so the tests rely on Qt Test running slots in declared order.
 */
#include "base/LanguageTexts.h"
#include "base/MessageBox.h"
#include "ui/DesktopShell.h"
#include "support/TempHome.h"
#include "support/TestLanguageFile.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

namespace {

// Filled by recordMessage, a free function with nothing to capture, so the record lives here; each
// test clears it before acting.
QStringList g_shown;

// Caption first, then text, so the expected entry reads "#1300|#1315 [target]"; the icon is
// ignored.
void recordMessage(const QString& text, const QString& caption, MessageIcon)
{
    g_shown << caption + "|" + text;
}

// The desktop's file manager as a stand-in on the private session bus: it records what it is asked to show.
class FileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QStringList shown;

public slots:
    // Exported by its slot name through ExportAllSlots; the second string argument is ignored.
    void ShowItems(const QStringList& uris, const QString&) { shown << uris; }
};

}  // namespace

// Where no desktop opener is installed (an empty PATH), the shell says so with the path or address.
class DesktopShellTest : public QObject
{
    Q_OBJECT

private slots:
    // Declared order is run order: the bus-less reveal must come before startSessionBus puts the
    // private bus address into the environment, where it stays for the later tests.
    void initTestCase();
    void cleanupTestCase();
    void withoutAnOpenerTheTargetIsNamed_data();
    void withoutAnOpenerTheTargetIsNamed();
    void refusedAddressesShowNothing();
    void withoutASessionBusTheFolderIsOpened();
    void theFileManagerShowsTheFileSelected();
    void withoutAFileManagerOnTheBusTheFolderIsOpened();

private:
    // A session bus of the test's own, which the shell's process uses from then on.
    void startSessionBus();

    // Reset last in cleanupTestCase, after the bus whose socket lies in its runtime directory has
    // been stopped.
    std::unique_ptr<TempHome> m_home;
    QByteArray m_path;
    QProcess m_bus;
    FileManager m_fileManager;
};

void DesktopShellTest::initTestCase()
{
    m_home = std::make_unique<TempHome>();
    m_path = qgetenv("PATH");
    // PATH now names only the temporary home, so the shell finds no program there to open
    // anything.
    qputenv("PATH", QFile::encodeName(m_home->path()));
    qunsetenv("BROWSER");
    qunsetenv("DEFAULT_BROWSER");
    languageTexts().setText(1300, testLanguageText(1300));
    // %s is where the shell's message puts the target: a path /a/b is expected to give "#1315
    // [/a/b]".
    languageTexts().setText(1315, QStringLiteral("#1315 [%s]"));
    setMessageBoxPresenter(recordMessage);
}

void DesktopShellTest::cleanupTestCase()
{
    if (m_bus.state() != QProcess::NotRunning) {
        m_bus.kill();
        m_bus.waitForFinished();
    }
    setMessageBoxPresenter(nullptr);
    languageTexts().clear();
    qputenv("PATH", m_path);
    m_home.reset();
}

void DesktopShellTest::withoutAnOpenerTheTargetIsNamed_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("named");
    // Local files are named by their plain path, with a folder's trailing slash kept; other
    // addresses by the whole URL.
    QTest::newRow("log file") << QUrl::fromLocalFile("/var/tmp/logs/2026-01-05.log") << "/var/tmp/logs/2026-01-05.log";
    QTest::newRow("folder") << QUrl::fromLocalFile("/var/tmp/eml/") << "/var/tmp/eml/";
    QTest::newRow("web address") << QUrl("https://www.tavrolin.example/help") << "https://www.tavrolin.example/help";
    QTest::newRow("mail address") << QUrl("mailto:support@tavrolin.example") << "mailto:support@tavrolin.example";
}

void DesktopShellTest::withoutAnOpenerTheTargetIsNamed()
{
    QFETCH(QUrl, url);
    QFETCH(QString, named);
    g_shown.clear();
    SystemDesktopShell shell;
    QVERIFY(!shell.open(url));
    QCOMPARE(g_shown, QStringList{"#1300|#1315 [" + named + "]"});
}

void DesktopShellTest::refusedAddressesShowNothing()
{
    g_shown.clear();
    SystemDesktopShell shell;
    // A script address and a custom scheme are refused without any message, unlike addresses that
    // only lack an opener.
    QVERIFY(!shell.open(QUrl("javascript:alert(1)")));
    QVERIFY(!shell.open(QUrl("tavrolin://pages/page-1.html")));
    QVERIFY(g_shown.isEmpty());
}

void DesktopShellTest::withoutASessionBusTheFolderIsOpened()
{
    // No bus address and a runtime directory of the test's own leave the shell no session bus to
    // reach.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_home->runtimeDir()));
    g_shown.clear();
    SystemDesktopShell shell;
    // The fallback opens the file's folder, and with no opener it names it:
    // /var/tmp/eml/HOST/A.eml gives /var/tmp/eml/HOST.
    QVERIFY(!shell.reveal("/var/tmp/eml/HOST/A.eml"));
    QCOMPARE(g_shown, QStringList{"#1300|#1315 [/var/tmp/eml/HOST]"});
}

void DesktopShellTest::startSessionBus()
{
    if (m_bus.state() == QProcess::Running)
        return;
    // Its socket lives in the test's home, so that nothing of it outlives the test.
    m_bus.start("/usr/bin/dbus-daemon", {"--session", "--nofork", "--nopidfile", "--print-address=1",
                                         "--address=unix:dir=" + m_home->runtimeDir()});
    // --print-address=1 makes the daemon write its address on standard output; the first line is
    // taken as that address.
    QVERIFY(m_bus.waitForReadyRead(10000));
    const QByteArray address = m_bus.readLine().trimmed();
    QVERIFY(!address.isEmpty());
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    // A connection of its own, apart from the session-bus connection, so the shell's calls travel
    // through the daemon to this object.
    QDBusConnection manager = QDBusConnection::connectToBus(QString::fromUtf8(address), "file-manager");
    QVERIFY(manager.isConnected());
    QVERIFY(manager.registerObject("/org/freedesktop/FileManager1", &m_fileManager, QDBusConnection::ExportAllSlots));
    QVERIFY(manager.registerService("org.freedesktop.FileManager1"));
}

void DesktopShellTest::theFileManagerShowsTheFileSelected()
{
    startSessionBus();
    g_shown.clear();
    SystemDesktopShell shell;
    // The blank in the file name arrives percent-encoded in the file URI.
    QVERIFY(shell.reveal("/var/tmp/eml/HOST/A b.eml"));
    QTRY_COMPARE(m_fileManager.shown, QStringList{"file:///var/tmp/eml/HOST/A%20b.eml"});
    // A call of the test's own on the same connection is answered after the shell's: once its answer is
    // in, the shell has had its own, and a failed one would have shown the folder.
    QDBusMessage later = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                        "org.freedesktop.FileManager1", "ShowItems");
    later << QStringList{"file:///later"} << QString();
    QDBusPendingCallWatcher answer(QDBusConnection::sessionBus().asyncCall(later));
    QSignalSpy answered(&answer, &QDBusPendingCallWatcher::finished);
    QVERIFY(answered.wait(10000));
    QVERIFY(!answer.isError());
    QVERIFY(g_shown.isEmpty());
}

void DesktopShellTest::withoutAFileManagerOnTheBusTheFolderIsOpened()
{
    startSessionBus();
    // The bus keeps running but nothing answers for the file manager, so the shell's call fails.
    QVERIFY(QDBusConnection(QStringLiteral("file-manager")).unregisterService("org.freedesktop.FileManager1"));
    g_shown.clear();
    m_fileManager.shown.clear();
    SystemDesktopShell shell;
    // reveal still reports success because the failure only comes back later; QTRY_COMPARE waits
    // for the folder fallback's message.
    QVERIFY(shell.reveal("/var/tmp/eml/HOST/A.eml"));
    QTRY_COMPARE(g_shown, QStringList{"#1300|#1315 [/var/tmp/eml/HOST]"});
    QVERIFY(m_fileManager.shown.isEmpty());
}

QTEST_MAIN(DesktopShellTest)
#include "desktop_shell_test.moc"
