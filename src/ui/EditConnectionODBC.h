#pragma once

#include "base/MessageBox.h"

#include <QDialog>
#include <QString>

#include <functional>

class FileChooser;
class OdbcSourcePicker;
class PageView;
class QCheckBox;
class QPlainTextEdit;
class QPushButton;

// The target dialog: a page of three choices (Excel workbook, SQLite file, ODBC data source or driver),
// the connection string, editable once its box is ticked and shown with masked passwords until then, and
// Test, which opens the target off the GUI thread within the window's deadline. OK and Test always use
// the real string, never the masked text.
class EditConnectionODBC : public QDialog
{
    Q_OBJECT

public:
    explicit EditConnectionODBC(const QString& connectString, QWidget* parent = nullptr);

    // The connection string: the field's text while it is being edited.
    QString connectString() const;

    // Shows a message box over the dialog; tests replace it.
    std::function<void(const QString& text, const QString& caption, MessageIcon icon)> showMessage;
    // Runs a chooser or the picker modally; tests may drive the dialog given.
    std::function<int(QDialog& dialog)> runDialog = [](QDialog& dialog) { return dialog.exec(); };

    PageView* pageView() const { return m_page; }
    QPlainTextEdit* stringEdit() const { return m_edit; }
    QCheckBox* editBox() const { return m_editBox; }
    QPushButton* testButton() const { return m_test; }
    QPushButton* okButton() const { return m_ok; }

    // The page's links: "excel", "access", "odbc".
    void OnLink(const QUrl& url);
    void SelectExcelFile();
    void SelectAccessFile();
    void SelectOdbcDataSource();
    void OnBnClickedEditConnectString();
    void OnBnClickedTest();
    void OnOK();

private:
    void setConnectString(const QString& connectString);
    // Text 1350 when a braced value is not closed.
    bool checkBraces();

    QString m_connect;
    PageView* m_page = nullptr;
    QPlainTextEdit* m_edit = nullptr;
    QCheckBox* m_editBox = nullptr;
    QPushButton* m_test = nullptr;
    QPushButton* m_ok = nullptr;
};
