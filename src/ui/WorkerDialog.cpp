/*
 * Runs one piece of work on a thread-pool thread through QtConcurrent::run while a modal dialog
 * with a busy bar, a step label and a cancel button stands over it. start() hands the work the
 * shared stop flag and a step reporter that posts text back to the GUI thread. The future
 * watcher's finished signal clears m_working and closes the dialog, accepted unless the stop flag
 * was raised. Because the overridden done() refuses to close while m_working is true, that
 * finished handler is the only close during work, and it calls QDialog::done directly. openOver()
 * serves a caller that goes on, runWaiting() one that blocks.
 */
#include "ui/WorkerDialog.h"

#include "base/LanguageTexts.h"

#include <QDialogButtonBox>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Work that ends sooner never shows its dialog.
constexpr int kShowAfterMs = 300;

}  // namespace

WorkerDialog::WorkerDialog(QWidget* parent, const QString& title) : QDialog(parent)
{
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    m_step = new QLabel(this);
    m_step->setWordWrap(true);
    m_step->setMinimumWidth(320);
    auto* busy = new QProgressBar(this);
    busy->setRange(0, 0);  // no end known: the bar shows that work goes on
    busy->setTextVisible(false);
    auto* buttons = new QDialogButtonBox(this);
    m_cancel = buttons->addButton(lang(101), QDialogButtonBox::RejectRole);
    layout->addWidget(m_step);
    layout->addWidget(busy);
    layout->addWidget(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &WorkerDialog::requestStop);
    // Runs on the GUI thread once the future ends; m_working is cleared first so that isWorking()
    // already reads false in the handlers of the finished signal that follows.
    connect(&m_watcher, &QFutureWatcher<void>::finished, this, [this] {
        m_working = false;
        QDialog::done(cancelled() ? Rejected : Accepted);
    });
}

WorkerDialog::~WorkerDialog()
{
    // Raising the flag before the wait lets work that checks it return early instead of running to
    // its end inside the destructor.
    m_stop->request();
    m_watcher.waitForFinished();
}

void WorkerDialog::start(const QString& step, Work work)
{
    m_step->setText(step);
    m_working = true;
    // The step goes to the label queued: the worker never touches a widget.
    StepReport report = [this](const QString& text) {
        QMetaObject::invokeMethod(this, [this, text] { showStep(text); }, Qt::QueuedConnection);
    };
    // The worker gets its own copy of the shared_ptr, so the stop flag it reads stays alive for
    // the whole run.
    m_watcher.setFuture(QtConcurrent::run([work = std::move(work), stop = m_stop, report = std::move(report)] {
        work(*stop, report);
    }));
}

void WorkerDialog::showStep(const QString& step)
{
    // After Cancel the label keeps its stop text, and step reports still queued from the worker
    // are dropped.
    if (!cancelled())
        m_step->setText(step);
}

void WorkerDialog::requestStop()
{
    m_stop->request();
    m_cancel->setEnabled(false);
    m_step->setText(lang(1322));
}

void WorkerDialog::done(int result)
{
    // Esc, the window's close button and rejected() all end here, and each is ignored while the
    // work runs.
    if (!isWorking())
        QDialog::done(result);
}

WorkerDialog* WorkerDialog::openOver(QWidget* parent, const QString& title, const QString& step, Work work,
                                     Finished finished)
{
    auto* dialog = new WorkerDialog(parent, title);
    connect(dialog, &QDialog::finished, dialog, [dialog, finished = std::move(finished)](int result) {
        // deleteLater, not delete, because the dialog is still in the middle of emitting finished.
        dialog->deleteLater();
        finished(result == Accepted);
    });
    dialog->start(step, std::move(work));
    dialog->open();
    return dialog;
}

bool WorkerDialog::runWaiting(QWidget* parent, const QString& title, const QString& step, Work work)
{
    WorkerDialog dialog(parent, title);
    dialog.start(step, std::move(work));
    // User input waits for the moment, so that no other command starts under the work.
    QEventLoop moment;
    connect(&dialog, &QDialog::finished, &moment, &QEventLoop::quit);
    // Whichever comes first quits the loop: finished when the work ends within 300 ms, else the
    // timer.
    QTimer::singleShot(kShowAfterMs, &moment, &QEventLoop::quit);
    moment.exec(QEventLoop::ExcludeUserInputEvents);
    // Only work still running after that moment gets the modal dialog; exec() returns when the
    // finished handler closes it.
    if (dialog.isWorking())
        dialog.exec();
    return !dialog.cancelled();
}
