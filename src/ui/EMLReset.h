#pragma once

#include "pages/MessageLogFilter.h"

#include <QDialog>

class PeriodPickers;
class QComboBox;

// The reset of a connection's journal rows within a period, so that the next run takes those messages
// again. Preset with a connection its choice is fixed; preset with all (-1) it refuses OK until one is
// chosen. Cancel is the default button: a reset cannot be undone.
class EMLReset : public QDialog
{
    Q_OBJECT

public:
    explicit EMLReset(const MessageLogFilter& preset, QWidget* parent = nullptr);

    // The reset; the dialog closes with OK once it is done. A reset that failed is shown and the dialog
    // stays open, as its caller takes OK for done.
    void accept() override;

    QComboBox* connectionCombo() const { return m_connection; }
    PeriodPickers* period() const { return m_period; }

private:
    QComboBox* m_connection = nullptr;
    PeriodPickers* m_period = nullptr;
};
