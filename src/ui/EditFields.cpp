/*
 * An editor for a field map. A tree holds one group per field, with editors for the field's
 * extraction rule and read-only facts about the column, and a page shows a sample simulated with
 * the current rules. Edits stay only in the widgets until readGridIntoModel copies them into the
 * model, which both Simulate and OK do first. The rule the model keeps is then written back, so
 * the widgets match it. A sample can be loaded in a worker dialog, after which the simulation
 * runs, and OK saves the model for the connection and closes only on success.
 */
#include "ui/EditFields.h"

#include "app/AppSettings.h"
#include "base/LanguageTexts.h"
#include "base/UrlOpener.h"
#include "engine/FieldColumnText.h"
#include "pages/DialogLinks.h"
#include "pages/FieldEditorSample.h"
#include "pages/SamplePage.h"
#include "ui/PageView.h"
#include "ui/WidgetMessageBox.h"
#include "ui/WorkerDialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

// Each row's description is stored on column 0 under this role and shown below the grid when that
// row becomes current.
constexpr int kDescriptionRole = Qt::UserRole;
// 725 x 419 dialog units at the usual dialog font.
const QSize kInitialSize(1088, 680);

QLabel* headingLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 1.3);
    label->setFont(font);
    return label;
}

QComboBox* sourceCombo(int mode, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    for (const FieldSourceChoice& choice : FieldSourceChoices())
        combo->addItem(choice.caption, choice.mode);
    // A mode the list does not hold shows nothing and stays as it is.
    combo->setCurrentIndex(combo->findData(mode));
    return combo;
}

QComboBox* endMarkerCombo(const QString& value, bool german, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setEditable(true);
    // NoInsert keeps typed markers out of the list, while currentText still carries them.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->addItems(EndMarkerChoices(german));
    // On an editable combo box, setCurrentText places any value in the edit, whether listed or
    // not.
    combo->setCurrentText(value);
    return combo;
}

}  // namespace

EditFields::EditFields(AppSettings& settings, FieldEditorInput input, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_connectionId(input.connectionId),
      m_model(std::move(input.map), std::move(input.samplePage))
{
    setWindowTitle(lang(305));
    // Adds minimise and maximise buttons to the dialog's frame.
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(headingLabel(lang(306), this));

    auto* halves = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    m_grid = new QTreeWidget(this);
    m_grid->setColumnCount(2);
    m_grid->setHeaderLabels({lang(321), lang(322)});
    m_grid->header()->setSectionResizeMode(0, QHeaderView::Interactive);
    m_grid->setColumnWidth(0, 200);
    left->addWidget(m_grid, 1);
    m_description = new QLabel(this);
    m_description->setTextFormat(Qt::PlainText);
    m_description->setWordWrap(true);
    m_description->setMinimumHeight(m_description->fontMetrics().lineSpacing() * 4);
    m_description->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    left->addWidget(m_description);
    halves->addLayout(left, 1);
    m_page = new PageView(this);
    halves->addWidget(m_page, 1);
    layout->addLayout(halves, 1);

    auto* buttons = new QHBoxLayout;
    auto* help = new QPushButton(lang(560), this);
    m_reload = new QPushButton(lang(317), this);
    m_simulate = new QPushButton(lang(336), this);
    m_ok = new QPushButton(lang(307), this);
    auto* cancel = new QPushButton(lang(308), this);
    m_ok->setDefault(true);
    for (QPushButton* button : {help, m_reload, m_simulate})
        buttons->addWidget(button);
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    resize(kInitialSize);
    // The initial size is also the smallest size allowed.
    setMinimumSize(kInitialSize);

    showMessage = [this](const QString& text, const QString& caption, MessageIcon icon) {
        WidgetMessageBox::show(this, text, caption, icon);
    };
    // Both hooks may be replaced after construction, since the dialog only calls them from later
    // actions.
    showResult = [this](SampleResultDialog::Form form) { SampleResultDialog(form, this).exec(); };
    // buildGrid runs before the signal connections, so making the focus group current does not
    // fill the description label.
    buildGrid(input.focusColumn);

    connect(m_grid, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // A null item, as when the grid is emptied, clears the text.
        m_description->setText(item ? item->data(0, kDescriptionRole).toString() : QString());
    });
    connect(m_page, &PageView::linkClicked, this, &EditFields::OnLink);
    connect(help, &QPushButton::clicked, this, &EditFields::OnBnClickedHelp);
    connect(m_reload, &QPushButton::clicked, this, &EditFields::StartLoadSample);
    connect(m_simulate, &QPushButton::clicked, this, &EditFields::OnBnClickedSimulate);
    connect(m_ok, &QPushButton::clicked, this, &EditFields::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void EditFields::buildGrid(const QString& focusColumn)
{
    QTreeWidgetItem* focus = nullptr;
    // m_rows gets one entry per field in map order, so its index matches the map's field index
    // that readGridIntoModel uses.
    for (int i = 0; i < m_model.map().fieldCount(); ++i) {
        m_rows.push_back(addGroup(i));
        QTreeWidgetItem* group = m_rows.back().group;
        // With no focus column every group is expanded. Otherwise only the groups named like it
        // are expanded, and the first of those becomes current.
        const bool shown = focusColumn.isEmpty() || group->text(0) == focusColumn;
        group->setExpanded(shown);
        if (!focusColumn.isEmpty() && shown && !focus)
            focus = group;
    }
    m_grid->resizeColumnToContents(0);
    if (focus) {
        m_grid->setCurrentItem(focus);
        // Scrolling to the last child brings the whole expanded group into view where there is
        // room.
        m_grid->scrollToItem(focus->child(focus->childCount() - 1));
    }
}

EditFields::FieldRows EditFields::addGroup(int index)
{
    const FieldMapEntry& field = m_model.map().m_fields.at(index);
    FieldRows rows;
    rows.group = new QTreeWidgetItem(m_grid, {field.column.name});
    rows.group->setData(0, kDescriptionRole, lang(323) + u' ' + field.column.name);
    rows.group->setFirstColumnSpanned(true);
    // Auto-increment columns get no editors, so their source stays null and readGridIntoModel
    // skips them.
    if (field.column.autoIncrement == 0) {
        rows.source = sourceCombo(field.rule.mode, m_grid);
        setCellEditor(addRow(rows.group, 349, 350), rows.source);
        rows.start = addLineRow(rows.group, 324, 325, field.rule.startMarker);
        // The end-marker choices depend on the German-language setting.
        rows.end = endMarkerCombo(field.rule.endMarker, m_settings.values().m_bGerman, m_grid);
        setCellEditor(addRow(rows.group, 339, 340), rows.end);
        rows.defaultValue = addLineRow(rows.group, 337, 338, field.rule.defaultValue);
        rows.jump = addLineRow(rows.group, 609, 610, field.rule.jumpMarker);
    }
    // These three rows are plain text, not editable widgets.
    addRow(rows.group, 326, 327, field.column.name);
    addRow(rows.group, 330, 331, DescribeField(m_model.map(), index));
    addRow(rows.group, 328, 329, NullableText(m_model.map(), index));
    return rows;
}

QTreeWidgetItem* EditFields::addRow(QTreeWidgetItem* group, int nameSlot, int descriptionSlot, const QString& value)
{
    auto* row = new QTreeWidgetItem(group, {lang(nameSlot), value});
    row->setData(0, kDescriptionRole, lang(descriptionSlot));
    return row;
}

QLineEdit* EditFields::addLineRow(QTreeWidgetItem* group, int nameSlot, int descriptionSlot, const QString& value)
{
    auto* edit = new QLineEdit(value, m_grid);
    setCellEditor(addRow(group, nameSlot, descriptionSlot), edit);
    return edit;
}

void EditFields::setCellEditor(QTreeWidgetItem* row, QWidget* editor)
{
    m_grid->setItemWidget(row, 1, editor);
    // The filter catches Enter in every cell editor.
    editor->installEventFilter(this);
}

bool EditFields::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter moves focus to the grid instead of reaching the default OK button, so
            // finishing a cell neither saves nor closes the dialog.
            m_grid->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void EditFields::readGridIntoModel()
{
    for (int i = 0; i < int(m_rows.size()); ++i) {
        const FieldRows& rows = m_rows.at(i);
        // Groups without editors keep their rule untouched.
        if (!rows.source)
            continue;
        // Starts from the model's rule, so any part not edited here carries over.
        FieldRule rule = m_model.map().m_fields.at(i).rule;
        // With no valid selection, the mode stays as the model held it.
        if (rows.source->currentIndex() >= 0)
            rule.mode = rows.source->currentData().toInt();
        rule.startMarker = rows.start->text();
        rule.endMarker = rows.end->currentText();
        rule.defaultValue = rows.defaultValue->text();
        rule.jumpMarker = rows.jump->text();
        // applyRule returns the rule the model keeps, which may differ from what was typed, and
        // the editors are reset to it.
        const FieldRule kept = m_model.applyRule(i, rule);
        rows.start->setText(kept.startMarker);
        rows.end->setCurrentText(kept.endMarker);
        rows.defaultValue->setText(kept.defaultValue);
        rows.jump->setText(kept.jumpMarker);
    }
}

void EditFields::ShowFirstSample()
{
    // With no sample yet, loading runs first and shows the simulation when it finishes. Otherwise
    // the stored sample is simulated straight away.
    if (m_model.samplePage().isEmpty())
        StartLoadSample();
    else
        OnBnClickedSimulate();
}

void EditFields::StartLoadSample()
{
    m_page->ShowHtml(BuildSampleLoadingPage());
    // Shared so that the result of the work survives until the finish callback reads it.
    auto loaded = std::make_shared<SamplePages>();
    const auto work = [&settings = m_settings, id = m_connectionId, loaded](const StopFlag& stop,
                                                                            const WorkerDialog::StepReport&) {
        *loaded = LoadSamplePages(settings, id, {&stop, {}});
    };
    // The finish callback ignores its bool argument, so a cancelled load still reaches showLoaded.
    WorkerDialog::openOver(this, lang(305), lang(309), work, [this, loaded](bool) { showLoaded(*loaded); });
}

void EditFields::showLoaded(const SamplePages& pages)
{
    // A load that found nothing, failed or was cancelled leaves the sample OK would save as it was.
    if (!pages.samplePage.isEmpty())
        m_model.setSamplePage(pages.samplePage);
    // An error is shown even when a page also came back.
    if (!pages.errorText.isEmpty())
        showMessage(pages.errorText, pages.errorCaption, MessageIcon::Stop);
    // With no sample, the page the loader built is shown instead of a simulation.
    if (pages.samplePage.isEmpty())
        m_page->ShowHtml(pages.shownPage);
    else
        OnBnClickedSimulate();
}

void EditFields::OnBnClickedSimulate()
{
    // The simulation always uses the current values in the widgets.
    readGridIntoModel();
    const std::optional<FieldEditorModel::Simulation> simulation = m_model.simulate();
    // No simulation leaves the page as it was.
    if (!simulation)
        return;
    // Proposed start markers are already in the model's map, so only the start editors are
    // refreshed from it.
    if (simulation->proposal == FieldEditorModel::Proposal::Proposed) {
        for (int i = 0; i < int(m_rows.size()); ++i) {
            if (m_rows.at(i).start)
                m_rows.at(i).start->setText(m_model.map().m_fields.at(i).rule.startMarker);
        }
    }
    m_page->ShowHtml(simulation->page);
    // The result dialog appears only for a proposal or for none found. Any other outcome shows
    // just the page.
    if (simulation->proposal == FieldEditorModel::Proposal::Proposed)
        showResult(SampleResultDialog::Form::Found);
    else if (simulation->proposal == FieldEditorModel::Proposal::NoneFound)
        showResult(SampleResultDialog::Form::NoneFound);
}

void EditFields::OnBnClickedHelp()
{
    OpenUrlOutside(lang(561));
}

void EditFields::OnLink(const QUrl& url)
{
    // Only the reloadsample link does anything here.
    if (DialogLinks::fieldEditor().parse(url) == QLatin1String("reloadsample"))
        StartLoadSample();
}

void EditFields::accept()
{
    // The widgets are read first, so OK saves exactly what is shown, including any rule the model
    // adjusted.
    readGridIntoModel();
    const Status saved = m_model.save(m_connectionId);
    // A failed save keeps the dialog open with the edits intact.
    if (!saved.ok()) {
        showMessage(lang(1317) + u'\n' + saved.error(), lang(305), MessageIcon::Stop);
        return;
    }
    QDialog::accept();
}
