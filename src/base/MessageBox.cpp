#include "base/MessageBox.h"

#include "base/LogSink.h"

#include <atomic>
#include <cstdio>

namespace {
std::atomic<MessageBoxPresenter> g_presenter{nullptr};
}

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
    const QString flat = caption.isEmpty() ? text : caption + QStringLiteral(": ") + text;
    std::fprintf(stderr, "tavrolin: %s\n", flat.toUtf8().constData());
    addLogLine(QString(flat).replace('\n', ' '));
}
