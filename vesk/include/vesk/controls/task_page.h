#pragma once

#include "vesk/controls/progress_window.h"
#include "vesk/window/property_sheet.h"
#include "vesk/window/timer.h"

namespace vesk {

/// A wizard page that starts a long task once it has been painted. Cancelling or leaving the page stops the task.
class TaskPage : public WizardPageDialog {
public:
    /// The derived page creates these items.
    TaskPage(ItemId progressBar, std::vector<ItemId> statusLines)
        : context_(*this, progressBar, std::move(statusLines)) {}

    void OnSetActive() override {
        context_.SetStopped(false);
        start_.StartOnce({}, [this] { RunTask(context_); });
    }
    void OnKillActive() override { Stop(); }
    bool OnCancel() override {
        Stop();
        return true;
    }

protected:
    virtual void RunTask(TaskContext& context) = 0;

private:
    void Stop() {
        start_.Stop();
        context_.SetStopped(true);
    }

    DialogTaskContext context_;
    Timer start_;
};

}  // namespace vesk
