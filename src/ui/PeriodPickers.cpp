/*
 * A small widget with two rows, each a label, a date edit and a time edit. setPeriod splits each
 * date-time into its two editors, and start and end join them back.
 */
#include "ui/PeriodPickers.h"

#include "base/LanguageTexts.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QTimeEdit>

namespace {

QDateEdit* dateEdit(QWidget* parent)
{
    auto* edit = new QDateEdit(parent);
    edit->setCalendarPopup(true);
    // Dates follow the default locale's short format, and the calendar popup allows picking by
    // mouse.
    edit->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    return edit;
}

QTimeEdit* timeEdit(QWidget* parent)
{
    auto* edit = new QTimeEdit(parent);
    // Seconds are shown and editable, so a time such as 09:05:30 comes back whole.
    edit->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    return edit;
}

}  // namespace

PeriodPickers::PeriodPickers(int startLabelSlot, int endLabelSlot, QWidget* parent)
    : QWidget(parent), m_startDate(dateEdit(this)), m_startTime(timeEdit(this)), m_endDate(dateEdit(this)),
      m_endTime(timeEdit(this))
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel(lang(startLabelSlot), this), 0, 0);
    grid->addWidget(m_startDate, 0, 1);
    grid->addWidget(m_startTime, 0, 2);
    grid->addWidget(new QLabel(lang(endLabelSlot), this), 1, 0);
    grid->addWidget(m_endDate, 1, 1);
    grid->addWidget(m_endTime, 1, 2);
}

void PeriodPickers::setPeriod(const QDateTime& start, const QDateTime& end)
{
    m_startDate->setDate(start.date());
    m_startTime->setTime(start.time());
    m_endDate->setDate(end.date());
    m_endTime->setTime(end.time());
}

QDateTime PeriodPickers::start() const
{
    // Combines the date and time as shown into one date-time value.
    return QDateTime(m_startDate->date(), m_startTime->time());
}

QDateTime PeriodPickers::end() const
{
    return QDateTime(m_endDate->date(), m_endTime->time());
}
