// Qt's own texts follow the program's language: the standard buttons and the file dialog in German.
#include "ui/QtTranslation.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTranslator>

namespace {

// Builds a question box with the Yes and No standard buttons, whose texts come from whichever
// translators are installed when it runs, and returns them in Yes, No order so one list comparison
// checks both.
QStringList yesAndNo()
{
    QMessageBox box(QMessageBox::Question, QString(), QString(), QMessageBox::Yes | QMessageBox::No);
    return {box.button(QMessageBox::Yes)->text(), box.button(QMessageBox::No)->text()};
}

// The file dialog's label before its folder list, as a user sees it.
QString lookInLabel()
{
    QFileDialog dialog;
    // Without this option a platform dialog can be used, which has no Qt label named lookInLabel;
    // a missing label gives an empty string, so the comparison fails instead of crashing.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto* label = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"));
    return label ? label->text() : QString();
}

}  // namespace

class QtTranslationTest : public QObject
{
    Q_OBJECT

private slots:
    void englishKeepsQtsOwnTexts();
    void germanGivesQtsTextsInGerman();
    void cleanup();
};

void QtTranslationTest::englishKeepsQtsOwnTexts()
{
    // With false the install must still report success, and Qt's English source texts are expected
    // unchanged.
    QVERIFY(InstallQtTranslation(false));
    QCOMPARE(yesAndNo(), QStringList({"&Yes", "&No"}));
    QCOMPARE(lookInLabel(), QStringLiteral("Look in:"));
}

void QtTranslationTest::germanGivesQtsTextsInGerman()
{
    QVERIFY2(InstallQtTranslation(true), "qtbase_de.qm of qt6-translations-l10n is not installed");
    QCOMPARE(yesAndNo(), QStringList({"&Ja", "&Nein"}));
    QCOMPARE(lookInLabel(), QStringLiteral("Suchen in:"));
}

void QtTranslationTest::cleanup()
{
    // Runs after each test: every translator left as a child of the application is removed and
    // deleted, so German texts from one test cannot reach the next.
    for (QTranslator* translator : qApp->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
}

QTEST_MAIN(QtTranslationTest)
#include "qt_translation_test.moc"
