/*
 * Runs one target work through a waiting worker dialog and hands back its status.
 */
#include "ui/TargetWork.h"

#include "base/LanguageTexts.h"
#include "ui/WorkerDialog.h"

#include <memory>

std::optional<Status> RunTargetWork(QWidget* parent, const QString& step, const TargetWork& work)
{
    // Shared, so the worker's copy of the lambda and this function see the same status.
    auto status = std::make_shared<Status>(Status::success());
    const bool completed = WorkerDialog::runWaiting(
        parent, lang(1300), step,
        [work, status, options = WindowTargetOptions()](const StopFlag& stop, const WorkerDialog::StepReport&) {
            *status = work(options, stop);
        });
    if (!completed)
        return std::nullopt;
    return *status;
}
