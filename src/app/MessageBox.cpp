/*
 * Shows a message through the presenter the window installs. Without a presenter, or in silent
 * mode, the message goes to stderr and to the log. The presenter is atomic, so any thread may call
 * these.
 */
#include "app/MessageBox.h"

#include "app/AppSettings.h"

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
    if (MessageBoxPresenter presenter = g_presenter.load(); presenter && !appSettings().m_bSilent) {
        presenter(text, caption, icon);
        return;
    }
    const QString flat = caption.isEmpty() ? text : caption + QStringLiteral(": ") + text;
    std::fprintf(stderr, "tavrolin: %s\n", flat.toUtf8().constData());
    // Newlines become spaces so that the message stays one log line.
    if (!appSettings().m_strLogFolder.isEmpty())
        appSettings().AddLogLine(QString(flat).replace('\n', ' '));
}
