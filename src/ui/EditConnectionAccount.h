#pragma once

#include "ui/ConnectionDialog.h"

#include <QTimer>

#include <array>
#include <optional>

class QCheckBox;
class QComboBox;
class QPlainTextEdit;

// The account a connection reads and its message filter (sender, subject and ignore lists), saved on
// the connection by OK. Opened with no account at all it starts adding one by itself, once.
class EditConnectionAccount : public ConnectionDialog
{
    Q_OBJECT

public:
    // Adds an account with its dialogs; its id, none when nothing was added.
    using AddAccount = std::function<std::optional<int>()>;
    enum List { Sender, Subject, Ignore };
    static constexpr int kMaxListLength = 4096;

    EditConnectionAccount(int connectionId, AddAccount addAccount, QWidget* parent = nullptr);

    QComboBox* accountBox() const { return m_account; }
    QPushButton* addButton() const { return m_add; }
    QCheckBox* listBox(List list) const { return m_lists[list].box; }
    QPlainTextEdit* listEdit(List list) const { return m_lists[list].edit; }
    // The FILTER text the controls give.
    QString filter() const;

    void OnAddAccount();

protected:
    void OnOK() override;

private:
    struct FilterList
    {
        QCheckBox* box = nullptr;
        QPlainTextEdit* edit = nullptr;
    };
    void addList(List list, int boxSlot, int explanationSlot, const QString& text);
    void OnListBox(List list, bool checked);
    void selectAccount(int accountId);

    int m_connectionId;
    AddAccount m_addAccount;
    QComboBox* m_account = nullptr;
    QPushButton* m_add = nullptr;
    std::array<FilterList, 3> m_lists;
    QTimer m_firstAdd;
};
