#include "editor/view/auto_save.h"

#include <tuple>

#include "score/format/score_file.h"
#include "vesk/core/file.h"

namespace varnelo {

AutoSave::AutoSave(ScoreEditor& editor, std::function<bool()> mayWrite)
    : editor_(editor), mayWrite_(std::move(mayWrite)) {}

void AutoSave::SetAutoSaveFile(WideString path) {
    const WideString previous = std::exchange(file_, std::move(path));
    if (previous.empty() || previous == file_ || !FileExists(previous)) return;
    // The old copy may be all there is, so it goes only once the new one is complete.
    if (file_.empty() || MoveFileReplacingRetrying(previous, file_) || WriteNow()) {
        // The copy that stays behind is found again as a stray and offered with the others.
        std::ignore = DeleteFileRetrying(previous);
    }
}

void AutoSave::RemoveFile() {
    timer_.Stop();
    // A copy that stays is offered as a stray some day, beside the file, which nothing here touches.
    if (!file_.empty() && FileExists(file_)) std::ignore = DeleteFileRetrying(file_);
}

void AutoSave::OnModified() {
    if (!timer_.IsRunning()) timer_.StartOnce(delay, [this] { WriteWhenDue(); });
}

void AutoSave::WriteWhenDue() {
    if (!file_.empty() && !(mayWrite_() && WriteNow())) OnModified();
}

bool AutoSave::WriteNow() {
    bool written = false;
    if (!file_.empty()) editor_.WithoutPreview([&] { written = WriteScoreFile(editor_.GetScore(), file_); });
    return written;
}

}  // namespace varnelo
