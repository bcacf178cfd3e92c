#include "base/MessageBox.h"

#include "base/LogSink.h"

#include <atomic>
#include <cstdio>

namespace {

std::atomic<MessageBoxPresenter> g_presenter{nullptr};
std::atomic<QuestionPresenter> g_questionPresenter{nullptr};

void report(const QString& text, const QString& caption)
{
    // One line each, so that a scheduler's mail and the log read alike.
    const QString flat = QString(caption.isEmpty() ? text : caption + QStringLiteral(": ") + text).replace('\n', ' ');
    std::fprintf(stderr, "tavrolin: %s\n", flat.toUtf8().constData());
    addLogLine(flat);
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
