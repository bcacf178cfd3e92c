#pragma once

#include "pages/MessageLogFilter.h"

#include <QDialog>

class PeriodPickers;
class QComboBox;

// The message log's filter dialog: all connections or one, and the period from start to end.
class EMLFilter : public QDialog
{
    Q_OBJECT

public:
    explicit EMLFilter(const MessageLogFilter& filter, QWidget* parent = nullptr);

    // The filter as chosen; the connection is -1 for the first entry and when nothing is chosen.
    MessageLogFilter filter() const;

private:
    QComboBox* m_connection = nullptr;
    PeriodPickers* m_period = nullptr;
};
