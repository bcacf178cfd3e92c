/*
 * Builds the simulation result dialog for either form from a table of text slots. It shows an
 * intro line, then a grid with two blocks, and each block has a picture spanning three rows beside
 * a heading, a wrapped text and a help button. Below the grid, an OK button accepts the dialog.
 * The form only chooses the slot table and the first picture; the second block's picture is the
 * same in both forms. Each help button looks up its address among the language texts when it is
 * clicked.
 */
#include "ui/SampleResultDialog.h"

#include "base/LanguageTexts.h"
#include "base/UrlOpener.h"
#include "ui/Pictures.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kPictureSize = 48;

// The text slots of a form, in the order the dialog shows them.
struct ResultTexts
{
    int caption, ok, intro, title, text, help, helpAddress, title2, text2, help2, help2Address;
    const char* picture;
};

const ResultTexts& textsOf(SampleResultDialog::Form form)
{
    static const ResultTexts found{477, 478, 479, 480, 481, 482, 483, 484, 485, 486, 487, "sample-found"};
    static const ResultTexts noneFound{490, 491, 493, 494, 495, 496, 497, 498, 499, 500, 501, "sample-none-found"};
    // Any form other than Found gets the none-found slots.
    return form == SampleResultDialog::Form::Found ? found : noneFound;
}

QLabel* wrapped(const QString& text, QWidget* parent, bool heading = false)
{
    auto* label = new QLabel(text, parent);
    // Plain text, so a language text is shown as written and never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (heading) {
        QFont font = label->font();
        // Headings are 1.3 times the label's own font size: a 10-point font becomes 13 points.
        font.setPointSizeF(font.pointSizeF() * 1.3);
        label->setFont(font);
    }
    return label;
}

QLabel* picture(const QString& name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(Pictures::icon(name).pixmap(kPictureSize, kPictureSize));
    return label;
}

QPushButton* newHelpButton(int captionSlot, int addressSlot, QWidget* parent)
{
    auto* button = new QPushButton(lang(captionSlot), parent);
    // The lambda copies the slot number and calls lang on each click, not when the button is made;
    // clicking leaves the dialog open.
    QObject::connect(button, &QPushButton::clicked, [addressSlot] { OpenUrlOutside(lang(addressSlot)); });
    return button;
}

}  // namespace

SampleResultDialog::SampleResultDialog(Form form, QWidget* parent) : QDialog(parent)
{
    const ResultTexts& t = textsOf(form);
    setWindowTitle(lang(t.caption));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(wrapped(lang(t.intro), this));
    auto* grid = new QGridLayout;
    // Only column 1 stretches, so the picture column stays as wide as the pictures, and each
    // picture spans the three rows of its block.
    grid->setColumnStretch(1, 1);
    grid->addWidget(picture(QString::fromLatin1(t.picture), this), 0, 0, 3, 1, Qt::AlignTop);
    grid->addWidget(wrapped(lang(t.title), this, true), 0, 1);
    grid->addWidget(wrapped(lang(t.text), this), 1, 1);
    m_help = newHelpButton(t.help, t.helpAddress, this);
    grid->addWidget(m_help, 2, 1, Qt::AlignLeft);
    grid->addWidget(picture(QStringLiteral("sample-hint"), this), 3, 0, 3, 1, Qt::AlignTop);
    grid->addWidget(wrapped(lang(t.title2), this, true), 3, 1);
    grid->addWidget(wrapped(lang(t.text2), this), 4, 1);
    m_help2 = newHelpButton(t.help2, t.help2Address, this);
    grid->addWidget(m_help2, 5, 1, Qt::AlignLeft);
    layout->addLayout(grid);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(lang(t.ok), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    // The width is fixed at 620 pixels; the height is the one the layout asks for, taken before
    // the resize.
    resize(620, sizeHint().height());
}
