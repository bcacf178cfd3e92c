#pragma once

#include <QDialog>

class QPushButton;

// The result of a simulation on the sample message: start markers were proposed from the column names
// (Found), or no field that takes a value has a start marker (NoneFound). Fixed explanations and two help
// buttons that open web addresses outside and leave the dialog open.
class SampleResultDialog : public QDialog
{
    Q_OBJECT

public:
    enum class Form { Found, NoneFound };

    SampleResultDialog(Form form, QWidget* parent = nullptr);

    QPushButton* helpButton() const { return m_help; }
    QPushButton* secondHelpButton() const { return m_help2; }

private:
    QPushButton* m_help = nullptr;
    QPushButton* m_help2 = nullptr;
};
