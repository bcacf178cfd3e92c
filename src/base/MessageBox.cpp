/*
 * Routes messages and questions to presenters that the window installs, held in atomic function
 * pointers. Without a presenter, each message is written as one line to stderr and the activity
 * log.
 */
#include "base/MessageBox.h"

#include "base/LogSink.h"

#include <atomic>
#include <cstdio>

namespace {

std::atomic<MessageBoxPresenter> g_presenter{nullptr};
std::atomic<QuestionPresenter> g_questionPresenter{nullptr};

// One line each, so that a scheduler's mail and the log read alike.
QString oneLine(const QString& text, const QString& caption)
{
    // Line feeds become spaces, and a caption, when given, leads: "Save: Disk full".
    return QString(caption.isEmpty() ? text : caption + QStringLiteral(": ") + text).replace('\n', ' ');
}

void writeToStderr(const QString& line)
{
    std::fprintf(stderr, "tavrolin: %s\n", line.toUtf8().constData());
}

void report(const QString& text, const QString& caption)
{
    const QString line = oneLine(text, caption);
    writeToStderr(line);
    addLogLine(line);
}

}  // namespace

void setMessageBoxPresenter(MessageBoxPresenter presenter)
{
    g_presenter = presenter;
}

void ShowMessageBox(const QString& text, const QString& caption, MessageIcon icon)
{
    if (MessageBoxPresenter presenter = g_presenter.load()) {
        presenter(text, caption, icon);
        return;
    }
    report(text, caption);
}

void ShowFatalMessageBox(const QString& text, const QString& caption)
{
    // With a presenter the stderr line is written here, and without one report() writes it.
    if (g_presenter.load())
        writeToStderr(oneLine(text, caption));
    ShowMessageBox(text, caption, MessageIcon::Stop);
}

void setQuestionPresenter(QuestionPresenter presenter)
{
    g_questionPresenter = presenter;
}

bool AskYesNo(const QString& text, const QString& caption)
{
    if (QuestionPresenter presenter = g_questionPresenter.load())
        return presenter(text, caption);
    report(text, caption);
    return false;
}
