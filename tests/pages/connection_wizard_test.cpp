// The new-connection wizard started by its page command.
#include "PageCommandDispatcherTest.h"
#include "pages/ConnectionWizard.h"
#include "store/AccountRecords.h"
#include "store/ConnectionFields.h"
#include "store/ConnectionRecords.h"
#include "support/ParamName.h"

#include <gtest/gtest.h>

namespace {

// The new-connection wizard, ended at each of its steps in turn: what it leaves and the pages it shows.
// The field editor's OK or Cancel does not end it.

struct WizardRow
{
    const char* name;
    int confirmedSteps;  // dialogs confirmed before the first cancel: name, account, target, table
    int editorPages;     // how often the new connection's editor page is shown
    const char* target = "DRIVER={SQLite3};Database=/tmp/orders.db";
    int excelHints = 0;
    bool fieldEditorOk = false;
};

class ConnectionWizard : public PageCommandDispatcherTest, public ::testing::WithParamInterface<WizardRow>
{
};

TEST_P(ConnectionWizard, EndsAtTheFirstStepNotConfirmed)
{
    const WizardRow& row = GetParam();
    const int account = InsertAccount(NewAccount{"anna@example.org", "imap.example.org", ServerType::ImapSsl, 993})
                            .valueOr(-1);
    int step = 0;
    m_window.connectionName = [&](PageContext::NameDialog dialog, const QString& name) -> std::optional<QString> {
        EXPECT_EQ(dialog, PageContext::NameDialog::Create);
        return step++ < row.confirmedSteps ? std::optional(name) : std::nullopt;
    };
    m_window.connectionAccount = [&](int id) {
        if (step++ >= row.confirmedSteps)
            return false;
        return SetConnectionAccount(id, account, "<SENDER>x</SENDER>").ok();
    };
    const QString fields = "<TAVROLIN_NOF>0</TAVROLIN_NOF>";
    if (row.confirmedSteps >= 3)
        m_window.chosenTarget = QString::fromUtf8(row.target);
    if (row.confirmedSteps >= 4)
        m_window.chosenTable = TableChoice{"orders", fields};
    m_window.fieldEditorOk = [&row](const FieldEditorInput&) { return row.fieldEditorOk; };
    click("addconnect");
    // The English texts without a date format of their own take the US form.
    EXPECT_EQ(m_window.connectionDialogs.value(0), "name|" + text(137) + " 05/01/2024 10:00:00");
    const auto rows = ReadConnections().value();
    if (row.confirmedSteps == 0) {
        EXPECT_TRUE(rows.empty());
        EXPECT_TRUE(m_window.pages.isEmpty());
        return;
    }
    ASSERT_EQ(rows.size(), 1u);
    const ConnectionEntry& made = rows[0];
    EXPECT_EQ(made.name, text(137) + " 05/01/2024 10:00:00");
    EXPECT_TRUE(made.enabled);
    EXPECT_EQ(made.accountId, row.confirmedSteps >= 2 ? account : -1);
    EXPECT_EQ(m_window.pages, QList<PageRef>(row.editorPages, PageRef::connectionEditor(made.id)));
    // The target dialog opens on an empty string, the table dialog on the string just stored.
    EXPECT_EQ(m_window.targetDialogs, row.confirmedSteps >= 2 ? QStringList({QString()}) : QStringList());
    EXPECT_EQ(GetConnectionOdbc(made.id), row.confirmedSteps >= 3 ? QString::fromUtf8(row.target) : QString());
    EXPECT_EQ(m_window.tableDialogs.size(), row.confirmedSteps >= 3 ? 1 : 0);
    EXPECT_EQ(GetConnectionTable(made.id), row.confirmedSteps >= 4 ? "orders" : "");
    if (row.confirmedSteps >= 4) {
        EXPECT_EQ(GetConnectionFields(made.id), fields);
    }
    EXPECT_EQ(m_window.excelHints.size(), row.excelHints);
    // The field editor opens after the table on every column, whatever its answer.
    ASSERT_EQ(m_window.fieldEditors.size(), row.confirmedSteps >= 4 ? 1 : 0);
    if (row.confirmedSteps >= 4) {
        EXPECT_EQ(m_window.fieldEditors[0].connectionId, made.id);
        EXPECT_EQ(m_window.fieldEditors[0].focusColumn, QString());
    }
}

const WizardRow kWizardRows[] = {
    {"CancelledAtTheName", 0, 0},
    {"CancelledAtTheAccount", 1, 1},
    {"CancelledAtTheTarget", 2, 2},
    {"CancelledAtTheTable", 3, 3},
    {"TableChosenFieldEditorCancelled", 4, 5},
    {"TableChosenFieldEditorConfirmed", 4, 5, "DRIVER={SQLite3};Database=/tmp/orders.db", 0, true},
    // A workbook's driver: the first hint after the target, the second at the end, after the field editor.
    {"WorkbookTarget", 4, 5, "DRIVER={Microsoft Excel Driver (*.xls)};DBQ=/tmp/orders.xls", 2},
};

INSTANTIATE_TEST_SUITE_P(Steps, ConnectionWizard, ::testing::ValuesIn(kWizardRows), ParamNameOfField());

TEST_F(PageCommandDispatcherTest, TheWizardProposesText137AndTheLocalTimeInTheDateFormat)
{
    const QDateTime now(QDate(2024, 12, 3), QTime(9, 5, 7));
    EXPECT_EQ(ProposedConnectionName(now, false), text(137) + " 03.12.2024 09:05:07");
    EXPECT_EQ(ProposedConnectionName(now, true), text(137) + " 12/03/2024 09:05:07");
}

}  // namespace
