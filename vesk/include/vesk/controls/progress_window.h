#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "vesk/core/task_context.h"
#include "vesk/core/unique_handle.h"
#include "vesk/window/dialog.h"

namespace vesk {

/// Runs work on the GUI thread: keeps a window responsive, and reports in its progress bar and status labels.
class DialogTaskContext : public TaskContext {
public:
    DialogTaskContext(Window& window, ItemId progressBar, std::vector<ItemId> statusLines)
        : window_(window), progressBar_(progressBar), statusLines_(std::move(statusLines)) {}

    void SetStopped(bool stopped) { stopped_ = stopped; }
    bool Stopped() const { return stopped_; }

    /// Also true once the window has gone. Once stopped, it leaves the queue alone.
    bool IsCancelled() override;
    /// Returns when the user has read the message.
    void ReportError(std::wstring_view text) override;
    void SetStatusText(std::wstring_view text, int line) override;
    void SetProgress(double fraction) override;
    void BeginIndeterminate() override;
    void EndIndeterminate() override;

protected:
    WaitResult Wait(std::span<const HANDLE> handles, DWORD milliseconds) override;
    virtual void ShowPercentage(int percentage);

private:
    NativeWindow Bar() const { return window_.Item(progressBar_); }

    Window& window_;
    ItemId progressBar_;
    std::vector<ItemId> statusLines_;
    bool stopped_ = false;
};

using ProgressTask = std::function<TaskResult(TaskContext& context)>;

/// Two status lines, a bar that the taskbar button mirrors, and "Annuleer". Its owner is disabled meanwhile.
class ProgressWindow : public Dialog, public DialogTaskContext {
public:
    /// Shows the program's icon unless it is given another. Stopped until shown.
    explicit ProgressWindow(WideString title, UniqueIcon icon = {});
    ~ProgressWindow() override;

    /// False when the window is open already or cannot be made.
    [[nodiscard]] bool Show(HWND owner);
    /// Hands the activation back to the owner.
    void Close();
    /// Shows the window, runs the task on this thread and closes the window. Failed when it cannot be shown.
    TaskResult Run(HWND owner, const ProgressTask& task);

    /// Handles everything that is queued, a stop or not, and then answers.
    bool IsCancelled() override;
    void ReportError(std::wstring_view text) override;
    void BeginIndeterminate() override;
    void EndIndeterminate() override;
    void End(int) override { Close(); }

protected:
    void OnInit() override;
    void OnDestroy() override;
    /// Asks the task to stop; the window stays until it has.
    bool OnCancel() override;
    void ShowPercentage(int percentage) override;

private:
    class TaskbarProgress;

    void PlaceControls();
    void PaintBackground(HDC dc) const;
    void EnableOwner();

    WideString title_;
    UniqueIcon icon_;
    UniqueFont regularFont_;
    UniqueFont boldFont_;
    NativeWindow owner_;
    std::unique_ptr<TaskbarProgress> taskbar_;
};

/// Shown for the length of a scope, for a caller that does the work itself.
class ScopedProgressWindow final : public ProgressWindow {
public:
    /// Without a window every task is cancelled at once.
    ScopedProgressWindow(WideString title, HWND owner) : ProgressWindow(std::move(title)) { SetStopped(!Show(owner)); }
};

/// Shown at once and without an owner, for work that runs outside any window of the program, such as a download that
/// another program asked for; the caller does the work with it as the task's context and closes it.
class TaskProgressWindow final : public ProgressWindow {
public:
    /// Takes over the icon in the slot, which is left empty. Every task is cancelled at once when it cannot be shown.
    explicit TaskProgressWindow(UniqueIcon& icon)
        : ProgressWindow(L"Download installatie op aanvraag", std::move(icon)) {
        SetStopped(!Show(nullptr));
    }
};

inline TaskResult RunProgressTask(HWND owner, WideString title, const ProgressTask& task) {
    return ProgressWindow(std::move(title)).Run(owner, task);
}

}  // namespace vesk
