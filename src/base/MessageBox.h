#pragma once

#include <QString>

enum class MessageIcon { Information, Warning, Stop, Question };

// A message box without owner. Without a presenter (command-line mode, or before a window exists) it
// never blocks: the text goes to stderr and to the activity log. The window installs its presenter.
void ShowMessageBox(const QString& text, const QString& caption, MessageIcon icon);

// A failure that ends the process (stop icon): shown like any message box, and where a presenter shows it,
// also written as one line on stderr for whatever started the process.
void ShowFatalMessageBox(const QString& text, const QString& caption);

using MessageBoxPresenter = void (*)(const QString& text, const QString& caption, MessageIcon icon);
void setMessageBoxPresenter(MessageBoxPresenter presenter);

// A yes/no question (question icon). Without a presenter nobody can answer: the text goes to stderr and
// to the activity log, and the answer is no.
bool AskYesNo(const QString& text, const QString& caption);

using QuestionPresenter = bool (*)(const QString& text, const QString& caption);
void setQuestionPresenter(QuestionPresenter presenter);
