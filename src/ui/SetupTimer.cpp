/*
 * Dialog for the automatic-run interval and the autostart entry. The spin box opens on the current
 * setting. Accepting writes the minutes to the ini file, updates the in-memory settings and then
 * sets the autostart entry. An autostart failure shows a box, but the dialog still closes with the
 * interval already saved.
 */
#include "ui/SetupTimer.h"

#include "app/AppSettings.h"
#include "app/Autostart.h"
#include "app/IniFile.h"
#include "base/LanguageTexts.h"
#include "ui/DialogFrame.h"
#include "ui/WidgetMessageBox.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

SetupTimer::SetupTimer(AppSettings& settings, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_minutes(new QSpinBox(this)), m_autostart(new QCheckBox(lang(200), this))
{
    setWindowTitle(lang(194));
    auto* layout = new QVBoxLayout(this);
    AddDialogHeading(*layout, this, QStringLiteral("timer-setup"), 197);
    // The box holds the range, so a TIMER above it in config.ini opens as the highest value.
    m_minutes->setRange(0, kMaxMinutes);
    m_minutes->setValue(m_settings.values().m_nTimerMinutes);
    m_minutes->selectAll();  // typing replaces the value
    auto* row = new QHBoxLayout;
    row->addWidget(m_minutes);
    row->addWidget(new QLabel(lang(199), this), 1);
    layout->addLayout(row);
    // Opens on the actual autostart state, not on a stored setting.
    m_autostart->setChecked(IsAutostartSet());
    layout->addWidget(m_autostart);

    AddDialogButtons(*layout, this, 195, 196);
}

void SetupTimer::accept()
{
    // Clamped again although the spin box holds the range, so the value written stays within 0 to
    // kMaxMinutes.
    const int minutes = std::clamp(m_minutes->value(), 0, kMaxMinutes);
    IniFile(m_settings.values().m_strIniPath).writeInt(QStringLiteral("CONFIG"), QStringLiteral("TIMER"), minutes);
    // The same minutes go to the file and to the in-memory settings, so both agree after OK.
    m_settings.change([minutes](SettingsValues& values) { values.m_nTimerMinutes = minutes; });
    if (const Status autostart = SetAutostart(m_autostart->isChecked()); !autostart)
        WidgetMessageBox::show(this, autostart.error(), lang(189), MessageIcon::Stop);
    QDialog::accept();
}
