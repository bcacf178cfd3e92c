#pragma once

#include <QDateTime>
#include <QWidget>

class QDateEdit;
class QTimeEdit;

// The period of the message-log dialogs: start date and time, end date and time, under two labels. The
// dates drop down a calendar; the times go by the second.
class PeriodPickers : public QWidget
{
    Q_OBJECT

public:
    PeriodPickers(int startLabelSlot, int endLabelSlot, QWidget* parent = nullptr);

    void setPeriod(const QDateTime& start, const QDateTime& end);
    // Local times made of each date and its time.
    QDateTime start() const;
    QDateTime end() const;

private:
    QDateEdit* m_startDate = nullptr;
    QTimeEdit* m_startTime = nullptr;
    QDateEdit* m_endDate = nullptr;
    QTimeEdit* m_endTime = nullptr;
};
