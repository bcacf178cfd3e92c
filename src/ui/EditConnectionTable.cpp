/*
 * A dialog that lists a target's tables in a combo box and the chosen table's columns in a tree,
 * and builds the field map from those columns and the stored rules. Nothing is read in the
 * constructor, so OK stays disabled until FillTableList runs. FillTableList reads the list through
 * RunTargetWork, preselects the stored table and then calls OnCbnSelchangeTable, which reads the
 * columns the same way. Both methods record success in m_tablesRead and m_columnsRead, and
 * updateOk combines those two flags.
 */
#include "ui/EditConnectionTable.h"

#include "base/LanguageTexts.h"
#include "engine/FieldColumnText.h"
#include "engine/TableColumns.h"
#include "engine/TargetTables.h"
#include "ui/EditConExcelInfo.h"
#include "ui/RecordCombos.h"
#include "ui/TargetWork.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

EditConnectionTable::EditConnectionTable(const QString& connectString, const QString& table,
                                         const QString& storedFields, FieldLocale locale, QWidget* parent)
    : QDialog(parent), m_connect(connectString), m_storedTable(table), m_storedFields(storedFields),
      m_locale(std::move(locale))
{
    setWindowTitle(lang(248));
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(lang(249), this);
    QFont headingFont = heading->font();
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.3);
    heading->setFont(headingFont);
    layout->addWidget(heading);

    m_tables = new QComboBox(this);
    m_reload = new QPushButton(lang(402), this);
    auto* tableRow = new QHBoxLayout;
    tableRow->addWidget(m_tables, 1);
    tableRow->addWidget(m_reload);
    layout->addLayout(tableRow);

    m_columns = new QTreeWidget(this);
    m_columns->setRootIsDecorated(false);
    m_columns->setHeaderLabels({lang(253), lang(254), lang(255)});
    m_columns->header()->setSectionResizeMode(QHeaderView::Stretch);
    layout->addWidget(m_columns, 1);
    m_problem = new QLabel(this);
    m_problem->setWordWrap(true);
    m_problem->setTextFormat(Qt::PlainText);
    m_problem->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_problem);

    auto* buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(lang(250), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(lang(251), QDialogButtonBox::RejectRole);
    m_ok->setDefault(true);
    m_info = new QPushButton(lang(418), this);
    // The Excel hint button shows only when the string contains the *.xls pattern, which also
    // matches *.xlsx.
    m_info->setVisible(m_connect.contains(QStringLiteral("*.xls")));
    auto* row = new QHBoxLayout;
    row->addWidget(m_info);
    row->addStretch(1);
    row->addWidget(buttons);
    layout->addLayout(row);
    resize(900, 560);
    // m_tablesRead is still false here, so OK starts out disabled.
    updateOk();

    connect(m_tables, &QComboBox::activated, this, &EditConnectionTable::OnCbnSelchangeTable);
    // Reload reuses the selection handler, so it rereads the columns of the current table.
    connect(m_reload, &QPushButton::clicked, this, &EditConnectionTable::OnCbnSelchangeTable);
    connect(m_info, &QPushButton::clicked, this, [this] { EditConExcelInfo(ExcelHintForm::First, this).exec(); });
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QWidget* EditConnectionTable::workOwner()
{
    // Before the dialog shows, the worker dialog stands over the window that asked.
    return isVisible() || parentWidget() == nullptr ? this : parentWidget();
}

void EditConnectionTable::FillTableList()
{
    // Shared so that the list written by the work outlives the lambda and can still be read here
    // after RunTargetWork returns.
    auto tables = std::make_shared<Result<QStringList>>(QStringList());
    const auto read = [tables, connect = m_connect](const OdbcConnectOptions& options, const StopFlag&) {
        *tables = ReadTargetTables(connect, options);
        // Only the status comes back through RunTargetWork, and the list itself travels through
        // the shared pointer.
        return tables->ok() ? Status::success() : Status::failure(tables->error());
    };
    const std::optional<Status> done = RunTargetWork(workOwner(), lang(1347), read);
    // The list is cleared before the result is checked, so a failed reload leaves no stale tables.
    m_tables->clear();
    m_tablesRead = done && done->ok();
    if (!m_tablesRead) {
        // With no result the label is emptied and hidden. A failure shows the driver's text under
        // a heading.
        showProblem(done ? lang(1348) + QLatin1Char('\n') + done->error() : QString());
        // Still called on failure, so the columns are cleared and OK is disabled.
        OnCbnSelchangeTable();
        return;
    }
    m_tables->addItems(tables->value());
    m_tables->setCurrentIndex(PreselectedTable(tables->value(), m_storedTable));
    ChooseSingleEntry(*m_tables);
    OnCbnSelchangeTable();
}

void EditConnectionTable::OnCbnSelchangeTable()
{
    m_table = m_tables->currentText();
    m_columns->clear();
    // Cleared first, so a failed or abandoned read never leaves the previous table's columns
    // counted as valid.
    m_columnsRead = false;
    // Called with no columns, this also rebuilds m_fields against an empty column list.
    showColumns({});
    if (!m_tablesRead) {
        updateOk();
        return;
    }
    // An empty table list is only reported here, not treated as a failure, and updateOk still
    // enables OK for it.
    showProblem(m_tables->count() == 0 ? lang(1351) : QString());
    if (m_table.isEmpty()) {
        updateOk();
        return;
    }
    auto read = std::make_shared<TableColumnsRead>();
    // The connection and the table are captured by value for the work.
    const auto describe = [read, connect = m_connect, table = m_table](const OdbcConnectOptions& options, const StopFlag&) {
        *read = ReadTargetColumns(connect, table, options);
        // A read that selects nothing counts as a failure and carries the read's error text.
        return read->selected ? Status::success() : Status::failure(read->error);
    };
    const std::optional<Status> done = RunTargetWork(workOwner(), lang(1323), describe);
    m_columnsRead = done && done->ok();
    if (m_columnsRead)
        showColumns(read->columns);
    else if (done)
        showProblem(lang(1349) + QLatin1Char('\n') + done->error());
    // With no result, the label keeps the text set above and OK stays disabled.
    updateOk();
}

void EditConnectionTable::showColumns(const std::vector<FieldColumn>& columns)
{
    for (const FieldColumn& column : columns)
        new QTreeWidgetItem(m_columns, {column.name, DescribeField(column, m_locale), NullableText(column)});
    // The stored warnings were logged when a run read the map; they are not repeated here.
    m_fields = MergeColumnsWithStored(columns, m_storedFields, m_locale, {});
}

void EditConnectionTable::showProblem(const QString& text)
{
    m_problem->setText(text);
    m_problem->setVisible(!text.isEmpty());
}

void EditConnectionTable::updateOk()
{
    // An empty table only for a target that holds none: otherwise OK would store no table and no fields.
    const bool chosen = m_tables->count() == 0 || (!m_table.isEmpty() && m_columnsRead);
    // For example, if the list is read and holds three tables but the chosen table's columns
    // failed, chosen is false and OK stays off. If the list is read and holds zero tables, chosen
    // is true and OK is on.
    m_ok->setEnabled(m_tablesRead && chosen);
}
