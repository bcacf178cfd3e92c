#pragma once

#include "base/StopFlag.h"

#include <QDialog>
#include <QFutureWatcher>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;

// A small modal dialog that stands while work runs off the GUI thread: it shows that work goes on and
// which step, and offers Cancel, which raises the work's stop flag. It closes when the work returns
// (accepted when the work ran to its end, rejected after Cancel) and refuses every other close meanwhile
// (window close, Esc, done() from code).
class WorkerDialog : public QDialog
{
    Q_OBJECT

public:
    using StepReport = std::function<void(const QString& step)>;  // callable on the worker's thread
    using Work = std::function<void(const StopFlag& stop, const StepReport& showStep)>;
    using Finished = std::function<void(bool completed)>;

    WorkerDialog(QWidget* parent, const QString& title);
    // Waits for the work, which ends its waits within a slice once stopped (a target call within its deadline).
    ~WorkerDialog() override;

    // Starts the work on copies it holds; the dialog is not shown yet (open() or exec()).
    void start(const QString& step, Work work);
    bool isWorking() const { return m_working; }
    bool cancelled() const { return m_stop->requested(); }

    QLabel* stepLabel() const { return m_step; }
    QPushButton* cancelButton() const { return m_cancel; }

    void done(int result) override;

    // Shows the work window-modal over parent and leaves the caller; finished(completed) comes on the GUI
    // thread when the work returned, and the dialog goes after it.
    static WorkerDialog* openOver(QWidget* parent, const QString& title, const QString& step, Work work,
                                  Finished finished);
    // Runs the work while the caller waits with the event loop running (timers, painting, queued signals):
    // the dialog shows only when the work takes longer than a moment. False when the user cancelled.
    static bool runWaiting(QWidget* parent, const QString& title, const QString& step, Work work);

private:
    void requestStop();
    void showStep(const QString& step);

    std::shared_ptr<StopFlag> m_stop = std::make_shared<StopFlag>();
    QLabel* m_step = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_working = false;  // until the work's end reached the GUI thread
    QFutureWatcher<void> m_watcher;
};
