/*
 * Runs the journal reset dialog. The constructor fixes or frees the connection choice according to
 * the preset. accept() checks that one connection is chosen and performs the reset before the base
 * accept closes the dialog.
 */
#include "ui/EMLReset.h"

#include "base/LanguageTexts.h"
#include "engine/EmlLog.h"
#include "ui/DialogFrame.h"
#include "ui/PeriodPickers.h"
#include "ui/RecordCombos.h"
#include "ui/WidgetMessageBox.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

EMLReset::EMLReset(const MessageLogFilter& preset, QWidget* parent)
    : QDialog(parent), m_connection(new QComboBox(this)), m_period(new PeriodPickers(442, 443, this))
{
    setWindowTitle(lang(440));
    auto* layout = new QVBoxLayout(this);
    AddDialogHeading(*layout, this, QStringLiteral("log-reset"), 441);
    // Only an "all" preset gets the -1 entry and an enabled combo; a preset connection is shown
    // but cannot be changed.
    if (preset.connectionId < 0)
        m_connection->addItem(lang(446), -1);
    else
        m_connection->setEnabled(false);
    FillConnectionCombo(*m_connection);
    m_connection->setCurrentIndex(m_connection->findData(preset.connectionId));
    ChooseSingleEntry(*m_connection);
    layout->addWidget(m_connection);
    m_period->setPeriod(preset.start, preset.end);
    layout->addWidget(m_period);

    const QDialogButtonBox* buttons = AddDialogButtons(*layout, this, 444, 445);
    // OK loses auto-default and Cancel becomes the default, so pressing Enter cancels instead of
    // resetting.
    buttons->button(QDialogButtonBox::Ok)->setAutoDefault(false);
    buttons->button(QDialogButtonBox::Cancel)->setDefault(true);
}

void EMLReset::accept()
{
    const QVariant chosen = m_connection->currentData();
    const int id = chosen.isValid() ? chosen.toInt() : -1;
    // -1 means the "all" entry or no choice at all; the reset needs one connection, so a warning
    // is shown and the dialog stays open.
    if (id < 0) {
        WidgetMessageBox::show(this, lang(553), lang(552), MessageIcon::Warning);
        return;
    }
    // A reset that failed is said and the dialog stays: its caller takes OK for done.
    if (const Result<int> reset = ResetEmlLog(id, m_period->start(), m_period->end()); !reset) {
        WidgetMessageBox::show(this, lang(1317) + u'\n' + reset.error(), QString(), MessageIcon::Stop);
        return;
    }
    QDialog::accept();
}
