/*
 * Builds the message log's filter dialog from a filter and reads the chosen filter back. The
 * connection combo starts with an "all" entry carrying -1, followed by the connections.
 */
#include "ui/EMLFilter.h"

#include "base/LanguageTexts.h"
#include "ui/DialogFrame.h"
#include "ui/PeriodPickers.h"
#include "ui/RecordCombos.h"

#include <QComboBox>
#include <QVBoxLayout>

EMLFilter::EMLFilter(const MessageLogFilter& filter, QWidget* parent)
    : QDialog(parent), m_connection(new QComboBox(this)), m_period(new PeriodPickers(300, 301, this))
{
    setWindowTitle(lang(295));
    auto* layout = new QVBoxLayout(this);
    AddDialogHeading(*layout, this, QStringLiteral("log-filter"), 298);
    m_connection->addItem(lang(299), -1);
    FillConnectionCombo(*m_connection);
    // An id missing from the combo makes findData return -1, so nothing is chosen and filter()
    // then reports -1.
    m_connection->setCurrentIndex(m_connection->findData(filter.connectionId));
    layout->addWidget(m_connection);
    m_period->setPeriod(filter.start, filter.end);
    layout->addWidget(m_period);

    AddDialogButtons(*layout, this, 296, 297);
}

MessageLogFilter EMLFilter::filter() const
{
    const QVariant id = m_connection->currentData();
    // An empty current choice gives an invalid QVariant, which is mapped to -1.
    return {id.isValid() ? id.toInt() : -1, m_period->start(), m_period->end()};
}
