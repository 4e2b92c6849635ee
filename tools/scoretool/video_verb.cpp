// Converting a score into a film, through the road of the export dialog with its default choices.
#include <cstdio>
#include <vector>

#include "app/export/video_export.h"
#include "tools/scoretool/verbs.h"
#include "vesk/core/strings.h"

namespace varnelo {
namespace {

/// Tells each stage on the standard output and is cancelled by Ctrl+C, so that a caller can stop it at a known point.
class ConsoleTask final : public TaskContext {
public:
    ConsoleTask() : cancel_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        cancelEvent = cancel_;
        SetConsoleCtrlHandler(OnControl, TRUE);
    }
    ConsoleTask(const ConsoleTask&) = delete;
    ConsoleTask& operator=(const ConsoleTask&) = delete;
    ~ConsoleTask() override {
        SetConsoleCtrlHandler(OnControl, FALSE);
        cancelEvent = nullptr;
        CloseHandle(cancel_);
    }

    bool IsCancelled() override { return WaitForSingleObject(cancel_, 0) == WAIT_OBJECT_0; }
    void ReportError(std::wstring_view text) override {
        if (!error) error = WideString(text);
    }
    void SetStatusText(std::wstring_view text, int line) override {
        if (line != 0 || text.empty()) return;
        std::printf("%s\n", WideToUtf8(text).c_str());
        std::fflush(stdout);
    }

    VerbError error;

protected:
    WaitResult Wait(std::span<const HANDLE> handles, DWORD milliseconds) override {
        std::vector<HANDLE> all(handles.begin(), handles.end());
        all.push_back(cancel_);
        const DWORD woken = WaitForMultipleObjects(DWORD(all.size()), all.data(), FALSE, milliseconds);
        if (woken == WAIT_OBJECT_0 + handles.size()) return WaitResult::Cancelled;
        return woken < WAIT_OBJECT_0 + handles.size() ? WaitResult::Done : WaitResult::TimedOut;
    }

private:
    static BOOL WINAPI OnControl(DWORD) {
        if (cancelEvent) SetEvent(cancelEvent);
        return TRUE;
    }

    static inline HANDLE cancelEvent = nullptr;
    HANDLE cancel_;
};

}  // namespace

VerbError SaveVideo(Score& score, const WideString& path) {
    if (!HasAudibleNotes(score))
        return L"Kan partituur niet exporteren naar video. Er zijn geen hoorbare noten op uw partituur.";
    VideoExportSettings settings;  // A window of 1280 x 720 and the dialog's first choices.
    settings.outputPath = path;
    ConsoleTask task;
    switch (ExportScoreVideo(score, settings, task)) {
        case TaskResult::Done:
            return std::nullopt;
        case TaskResult::Cancelled:
            return L"cancelled";
        case TaskResult::Failed:
            break;
    }
    return task.error.value_or(L"Kan partituur niet exporteren naar video");
}

}  // namespace varnelo
