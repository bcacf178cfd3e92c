#pragma once

#include "db/OdbcEnvironment.h"

#include <QDialog>
#include <QStringList>

#include <vector>

class QLineEdit;
class QListWidget;
class QPushButton;

// Our own choice of a target among what unixODBC knows, which has no prompt of its own: a data source
// (user and system DSNs) or an installed driver, with further settings typed as "key=value;...".
class OdbcSourcePicker : public QDialog
{
    Q_OBJECT

public:
    OdbcSourcePicker(const std::vector<OdbcDataSource>& sources, const QStringList& drivers, QWidget* parent = nullptr);

    // "DSN=<name>" or "DRIVER={<name>}", then the further settings.
    QString connectString() const;

    QListWidget* sourceList() const { return m_sources; }
    QListWidget* driverList() const { return m_drivers; }
    QLineEdit* settingsEdit() const { return m_settings; }
    QPushButton* okButton() const { return m_ok; }

private:
    void onPicked(QListWidget* picked);

    QListWidget* m_sources = nullptr;
    QListWidget* m_drivers = nullptr;
    QLineEdit* m_settings = nullptr;
    QPushButton* m_ok = nullptr;
};
