#include "base/LanguageTexts.h"
#include "base/MessageBox.h"
#include "ui/DesktopShell.h"
#include "support/TempHome.h"
#include "support/TestLanguageFile.h"

#include <QFile>
#include <QTest>

namespace {

QStringList g_shown;

void recordMessage(const QString& text, const QString& caption, MessageIcon)
{
    g_shown << caption + "|" + text;
}

}  // namespace

// Where no desktop opener is installed (an empty PATH), the shell says so with the path or address.
class DesktopShellTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void withoutAnOpenerTheTargetIsNamed_data();
    void withoutAnOpenerTheTargetIsNamed();
    void refusedAddressesShowNothing();

private:
    std::unique_ptr<TempHome> m_home;
    QByteArray m_path;
};

void DesktopShellTest::initTestCase()
{
    m_home = std::make_unique<TempHome>();
    m_path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(m_home->path()));
    qunsetenv("BROWSER");
    qunsetenv("DEFAULT_BROWSER");
    languageTexts().setText(1300, testLanguageText(1300));
    languageTexts().setText(1315, QStringLiteral("#1315 [%s]"));
    setMessageBoxPresenter(recordMessage);
}

void DesktopShellTest::cleanupTestCase()
{
    setMessageBoxPresenter(nullptr);
    languageTexts().clear();
    qputenv("PATH", m_path);
    m_home.reset();
}

void DesktopShellTest::withoutAnOpenerTheTargetIsNamed_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("named");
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
    QVERIFY(!shell.open(QUrl("javascript:alert(1)")));
    QVERIFY(!shell.open(QUrl("tavrolin://pages/page-1.html")));
    QVERIFY(g_shown.isEmpty());
}

QTEST_MAIN(DesktopShellTest)
#include "desktop_shell_test.moc"
