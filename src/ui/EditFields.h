#pragma once

#include "base/MessageBox.h"
#include "pages/FieldEditorLaunch.h"
#include "pages/FieldEditorModel.h"
#include "ui/SampleResultDialog.h"

#include <QDialog>

#include <functional>
#include <vector>

class AppSettings;
class PageView;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QUrl;
struct SamplePages;

// The field editor: the connection's field map as a grid, one group per column, beside the sample
// message as the text the import searches. Simulate runs the rules on the sample and highlights what they
// find; a sample is loaded off the GUI thread. OK saves map and sample and closes only when that worked.
class EditFields : public QDialog
{
    Q_OBJECT

public:
    EditFields(AppSettings& settings, FieldEditorInput input, QWidget* parent = nullptr);

    const FieldEditorModel& model() const { return m_model; }
    QTreeWidget* grid() const { return m_grid; }
    PageView* pageView() const { return m_page; }
    QPushButton* reloadButton() const { return m_reload; }
    QPushButton* simulateButton() const { return m_simulate; }
    QPushButton* okButton() const { return m_ok; }
    // The editors of a field's rows; null for an auto-increment field.
    QComboBox* sourceEditor(int field) const { return m_rows.at(field).source; }
    QLineEdit* startMarkerEditor(int field) const { return m_rows.at(field).start; }
    QComboBox* endMarkerEditor(int field) const { return m_rows.at(field).end; }
    QTreeWidgetItem* group(int field) const { return m_rows.at(field).group; }

    // Message boxes and result dialogs over the editor; tests replace them.
    std::function<void(const QString& text, const QString& caption, MessageIcon icon)> showMessage;
    std::function<void(SampleResultDialog::Form form)> showResult;

    // Shows the stored sample simulated, or loads one when there is none; the dialog's opening step.
    void ShowFirstSample();
    void StartLoadSample();
    void OnBnClickedSimulate();
    void OnBnClickedHelp();
    void OnLink(const QUrl& url);
    void accept() override;

protected:
    // Enter in a cell's editor ends that cell's edit: it goes back to the grid instead of pressing OK.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct FieldRows
    {
        QTreeWidgetItem* group = nullptr;
        QComboBox* source = nullptr;
        QLineEdit* start = nullptr;
        QComboBox* end = nullptr;
        QLineEdit* defaultValue = nullptr;
        QLineEdit* jump = nullptr;
    };

    void buildGrid(const QString& focusColumn);
    FieldRows addGroup(int index);
    QTreeWidgetItem* addRow(QTreeWidgetItem* group, int nameSlot, int descriptionSlot, const QString& value = {});
    QLineEdit* addLineRow(QTreeWidgetItem* group, int nameSlot, int descriptionSlot, const QString& value);
    void setCellEditor(QTreeWidgetItem* row, QWidget* editor);
    void readGridIntoModel();
    void showLoaded(const SamplePages& pages);

    AppSettings& m_settings;
    int m_connectionId;
    FieldEditorModel m_model;
    std::vector<FieldRows> m_rows;
    QTreeWidget* m_grid = nullptr;
    QLabel* m_description = nullptr;
    PageView* m_page = nullptr;
    QPushButton* m_reload = nullptr;
    QPushButton* m_simulate = nullptr;
    QPushButton* m_ok = nullptr;
};
