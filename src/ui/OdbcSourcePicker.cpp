/*
 * A picker with two single-selection lists, data sources and installed drivers, plus a line of
 * further settings. Picking in one list clears the other, so connectString sees at most one
 * choice. OK stays off until the first pick.
 */
#include "ui/OdbcSourcePicker.h"

#include "base/LanguageTexts.h"
#include "db/ConnectString.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The item keeps the real name apart from the shown text, which may carry a description.
constexpr int kNameRole = Qt::UserRole;

QListWidget* listOf(QWidget* parent)
{
    auto* list = new QListWidget(parent);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    return list;
}

void addEntry(QListWidget* list, const QString& name, const QString& shown)
{
    auto* item = new QListWidgetItem(shown, list);
    item->setData(kNameRole, name);
}

}  // namespace

OdbcSourcePicker::OdbcSourcePicker(const std::vector<OdbcDataSource>& sources, const QStringList& drivers,
                                   QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(lang(1342));
    auto* layout = new QVBoxLayout(this);
    m_sources = listOf(this);
    // A source with a description shows as "name - description", and one without shows its name
    // alone.
    for (const OdbcDataSource& source : sources)
        addEntry(m_sources, source.name,
                 source.description.isEmpty() ? source.name : source.name + QStringLiteral(" - ") + source.description);
    m_drivers = listOf(this);
    for (const QString& driver : drivers)
        addEntry(m_drivers, driver, driver);
    m_settings = new QLineEdit(this);
    m_settings->setMaxLength(4096);
    layout->addWidget(new QLabel(lang(1343), this));
    layout->addWidget(m_sources);
    layout->addWidget(new QLabel(lang(1344), this));
    layout->addWidget(m_drivers);
    auto* settingsLabel = new QLabel(lang(1345), this);
    settingsLabel->setWordWrap(true);
    layout->addWidget(settingsLabel);
    layout->addWidget(m_settings);

    auto* buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(lang(232), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(lang(233), QDialogButtonBox::RejectRole);
    m_ok->setDefault(true);
    // Turned on by onPicked once either list has a selection.
    m_ok->setEnabled(false);
    layout->addWidget(buttons);
    resize(560, 480);

    connect(m_sources, &QListWidget::itemSelectionChanged, this, [this] { onPicked(m_sources); });
    connect(m_drivers, &QListWidget::itemSelectionChanged, this, [this] { onPicked(m_drivers); });
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void OdbcSourcePicker::onPicked(QListWidget* picked)
{
    // A change that leaves this list empty changes nothing, and OK keeps its state.
    if (picked->selectedItems().isEmpty())
        return;
    // One choice at a time: a data source or a driver.
    QListWidget* other = picked == m_sources ? m_drivers : m_sources;
    // Blocked so that clearing the other list does not call onPicked for it.
    const QSignalBlocker quiet(other);
    other->clearSelection();
    m_ok->setEnabled(true);
}

QString OdbcSourcePicker::connectString() const
{
    QString out;
    // A selected data source gives "DSN=", and otherwise a selected driver gives "DRIVER=". With
    // neither, the result is empty and the settings are ignored.
    if (const auto sources = m_sources->selectedItems(); !sources.isEmpty())
        out = QStringLiteral("DSN=") + ConnectStringValueText(sources.constFirst()->data(kNameRole).toString());
    else if (const auto drivers = m_drivers->selectedItems(); !drivers.isEmpty())
        out = QStringLiteral("DRIVER=") + ConnectStringBracedValue(drivers.constFirst()->data(kNameRole).toString());
    else
        return {};
    const QString settings = m_settings->text().trimmed();
    // Settings "UID=a" give "DSN=x;UID=a". Settings ";UID=a" get no second semicolon.
    if (!settings.isEmpty())
        out += (settings.startsWith(QLatin1Char(';')) ? QString() : QStringLiteral(";")) + settings;
    return out;
}
