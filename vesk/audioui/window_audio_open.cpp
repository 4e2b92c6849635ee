#include "vesk/audioui/window_audio_open.h"

#include "vesk/audioui/audio_format_questions.h"
#include "vesk/controls/progress_window.h"

namespace vesk {
namespace {

/// A progress window's context whose messages still count against the open's one message.
class ProgressOfOpen final : public TaskContext {
public:
    ProgressOfOpen(TaskContext& progress, AudioOpenContext& open) : progress_(progress), open_(open) {}

    bool IsCancelled() override { return progress_.IsCancelled(); }
    void ReportError(std::wstring_view text) override { open_.ReportError(text); }
    void SetStatusText(std::wstring_view text, int line) override { progress_.SetStatusText(text, line); }
    void SetProgress(double fraction) override { progress_.SetProgress(fraction); }
    void BeginIndeterminate() override { progress_.BeginIndeterminate(); }
    void EndIndeterminate() override { progress_.EndIndeterminate(); }

protected:
    WaitResult Wait(std::span<const HANDLE> handles, DWORD milliseconds) override {
        return progress_.WaitForAny(handles, milliseconds);
    }

private:
    TaskContext& progress_;
    AudioOpenContext& open_;
};

}  // namespace

bool WindowAudioOpenContext::AskFormat(AudioFormatSettings& settings, std::wstring_view section) {
    return section == VoxAudioSection ? AskVoxFormat(settings, Owner()) : AskRawFormat(settings, Owner());
}

TaskResult WindowAudioOpenContext::RunTask(std::wstring_view title,
                                           const std::function<TaskResult(TaskContext&)>& work) {
    return RunProgressTask(Owner(), WideString(title), [&](TaskContext& progress) {
        ProgressOfOpen context(progress, *this);
        return work(context);
    });
}

}  // namespace vesk
