#pragma once

#include "pages/ExcelHint.h"

#include <QDialog>

class PageView;
class QCheckBox;

// One of the two hints about Excel targets on a page of its own, with OK and "do not show again".
class EditConExcelInfo : public QDialog
{
    Q_OBJECT

public:
    explicit EditConExcelInfo(ExcelHintForm form, QWidget* parent = nullptr);

    // Whether the box was set when the dialog ended with OK.
    bool dontShowAgain() const;

    PageView* pageView() const { return m_page; }
    QCheckBox* dontShowAgainBox() const { return m_dontShowAgain; }

private:
    PageView* m_page = nullptr;
    QCheckBox* m_dontShowAgain = nullptr;
};
