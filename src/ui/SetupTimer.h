#pragma once

#include <QDialog>

class AppSettings;
class QCheckBox;
class QSpinBox;

// The interval of the automatic runs, 0 (off) to 1440 minutes, and the autostart entry. OK writes
// TIMER to config.ini at once and sets or removes the entry.
class SetupTimer : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kMaxMinutes = 1440;

    explicit SetupTimer(AppSettings& settings, QWidget* parent = nullptr);

    void accept() override;

    QSpinBox* minutes() const { return m_minutes; }
    QCheckBox* autostart() const { return m_autostart; }

private:
    AppSettings& m_settings;
    QSpinBox* m_minutes = nullptr;
    QCheckBox* m_autostart = nullptr;
};
