#pragma once

#include "engine/FieldColumn.h"
#include "engine/FieldLocale.h"
#include "pages/TableChoice.h"

#include <QDialog>
#include <QStringList>

#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;

// The table dialog: the target's tables and views in catalogue order, the columns of the chosen one, and
// its field map with the connection's stored rules merged in. Every read runs off the GUI thread within
// the window's deadline. OK stays disabled while the list or the chosen table's columns could not be read,
// with the driver's text shown; a target that holds no table accepts OK with an empty table.
class EditConnectionTable : public QDialog
{
    Q_OBJECT

public:
    EditConnectionTable(const QString& connectString, const QString& table, const QString& storedFields,
                        FieldLocale locale, QWidget* parent = nullptr);

    // Reads the table list, selects the stored table (the exact name first) and reads its columns.
    void FillTableList();
    // Reads the columns of the selected table again.
    void OnCbnSelchangeTable();

    TableChoice choice() const { return {m_table, m_fields}; }

    QComboBox* tableBox() const { return m_tables; }
    QTreeWidget* columnList() const { return m_columns; }
    QLabel* problemLabel() const { return m_problem; }
    QPushButton* reloadButton() const { return m_reload; }
    QPushButton* infoButton() const { return m_info; }
    QPushButton* okButton() const { return m_ok; }

private:
    void showColumns(const std::vector<FieldColumn>& columns);
    void showProblem(const QString& text);
    void updateOk();
    QWidget* workOwner();

    QString m_connect;
    QString m_storedTable;
    QString m_storedFields;
    FieldLocale m_locale;
    QString m_table;
    QString m_fields;
    bool m_tablesRead = false;
    bool m_columnsRead = false;
    QComboBox* m_tables = nullptr;
    QTreeWidget* m_columns = nullptr;
    QLabel* m_problem = nullptr;
    QPushButton* m_reload = nullptr;
    QPushButton* m_info = nullptr;
    QPushButton* m_ok = nullptr;
};
