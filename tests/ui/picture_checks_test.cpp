/*
 * Checks a set of page and window pictures for faults, through three calls: LeftOverPlaceholder
 * returns the first placeholder left in a page's HTML, or an empty string; WidgetsOutside lists
 * the visible widgets reaching past their window's edges as class, object name, position and size;
 * IsOneColour tells whether an area of an image holds a single colour. The tests use small,
 * hand-built pages, dialogs and images, each with a known answer.
 */
#include "tools/PictureChecks.h"

#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

class PictureChecksTest : public QObject
{
    Q_OBJECT

private slots:
    void placeholdersLeftInAPage_data();
    void placeholdersLeftInAPage();
    void widgetsOutsideTheirWindowAreNamed();
    void scrolledContentAndWindowsOfTheirOwnAreLeftOut();
    void oneColourIsToldFromAnyOtherDot();
};

void PictureChecksTest::placeholdersLeftInAPage_data()
{
    // "left" is the first leftover placeholder expected, or empty when there is none.
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("left");
    QTest::newRow("every placeholder filled") << "<p>Order 10417</p>" << "";
    QTest::newRow("a placeholder left") << "<td>#EDITCON1#</td>" << "#EDITCON1#";
    QTest::newRow("the first of two left") << "#TITLE# and #FILLEML#" << "#TITLE#";
    // Colours, numeric entities, lower-case words and a lone "#1" all contain hashes, yet none of
    // them counts as a placeholder.
    QTest::newRow("colours in a style") << "<td style=\"color:#FF7060;background:#FFF\">" << "";
    QTest::newRow("numeric entities side by side") << "&#35;&#60;&#62;" << "";
    QTest::newRow("lower-case text between hashes") << "#note#" << "";
    // "#1 #" between the two hashes is not taken as a name, so the real placeholder after it is
    // still found.
    QTest::newRow("a number sign before a placeholder") << "No. #1 #NAME#" << "#NAME#";
}

void PictureChecksTest::placeholdersLeftInAPage()
{
    QFETCH(QString, html);
    QFETCH(QString, left);
    QCOMPARE(PictureChecks::LeftOverPlaceholder(html), left);
}

void PictureChecksTest::widgetsOutsideTheirWindowAreNamed()
{
    QDialog dialog;
    dialog.resize(200, 100);
    QPushButton inside(QStringLiteral("OK"), &dialog);
    inside.setGeometry(10, 60, 80, 30);
    QPushButton beyondTheRight(QStringLiteral("Cancel"), &dialog);
    beyondTheRight.setObjectName(QStringLiteral("cancel"));
    // The button ends at x 230, past the dialog's width of 200, so it is listed.
    beyondTheRight.setGeometry(150, 60, 80, 30);
    QPushButton hidden(QStringLiteral("Test"), &dialog);
    hidden.setGeometry(150, 120, 80, 30);
    // This button also lies outside, but it is hidden and so left out.
    hidden.hide();
    // A row that reaches below the dialog, and a control of it that lies inside.
    QWidget row(&dialog);
    // The row ends at y 120, past the height of 100, so it is listed even though its label lies
    // inside.
    row.setGeometry(0, 80, 200, 40);
    QLabel label(QStringLiteral("Port:"), &row);
    label.setGeometry(5, 0, 40, 15);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    const QStringList outside = PictureChecks::WidgetsOutside(dialog);
    QCOMPARE(outside.size(), 2);
    // Only the start of each entry is fixed, so anything that follows the size is not checked.
    QVERIFY2(outside.at(0).startsWith(QLatin1String("QPushButton \"cancel\" at 150,60 80x30")), qPrintable(outside.at(0)));
    QVERIFY2(outside.at(1).startsWith(QLatin1String("QWidget \"\" at 0,80 200x40")), qPrintable(outside.at(1)));
}

void PictureChecksTest::scrolledContentAndWindowsOfTheirOwnAreLeftOut()
{
    QDialog dialog;
    dialog.resize(200, 100);
    auto* area = new QScrollArea(&dialog);
    area->setGeometry(0, 0, 200, 100);
    auto* content = new QLabel(QStringLiteral("a long list"));
    // The content is far larger than the area and scrolled by 300, yet it is not listed.
    content->setFixedSize(600, 900);
    area->setWidget(content);
    area->verticalScrollBar()->setValue(300);
    QDialog over(&dialog);
    // A child dialog larger than its parent is a window of its own and is not measured against it.
    over.resize(400, 300);
    dialog.show();
    over.show();
    QVERIFY(QTest::qWaitForWindowExposed(&over));

    QCOMPARE(PictureChecks::WidgetsOutside(dialog), QStringList());
}

void PictureChecksTest::oneColourIsToldFromAnyOtherDot()
{
    QImage image(90, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    QVERIFY(PictureChecks::IsOneColour(image, image.rect()));
    // A single black dot is enough to break the single colour.
    image.setPixel(30, 30, qRgb(0, 0, 0));
    QVERIFY(!PictureChecks::IsOneColour(image, image.rect()));
    // Only the area counts.
    QVERIFY(PictureChecks::IsOneColour(image, QRect(45, 0, 45, 60)));
}

QTEST_MAIN(PictureChecksTest)
#include "picture_checks_test.moc"
