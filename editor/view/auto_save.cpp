#include "editor/view/auto_save.h"

#include "score/format/score_file.h"
#include "vesk/core/file.h"

namespace varnelo {

AutoSave::AutoSave(const Score& score, std::function<bool()> mayWrite)
    : score_(score), mayWrite_(std::move(mayWrite)) {}

void AutoSave::SetFile(WideString path) {
    const WideString previous = std::exchange(file_, std::move(path));
    if (previous.empty() || previous == file_ || !FileExists(previous)) return;
    // The old copy may be all there is, so it goes only once the new one is complete.
    if (file_.empty() || MoveFileReplacingRetrying(previous, file_) || WriteScoreFile(score_, file_)) {
        DeleteFileRetrying(previous);
    }
}

void AutoSave::RemoveFile() {
    timer_.Stop();
    if (!file_.empty() && FileExists(file_)) DeleteFileRetrying(file_);
}

void AutoSave::OnModified() {
    if (!timer_.IsRunning()) timer_.StartOnce(delay, [this] { WriteNow(); });
}

bool AutoSave::WriteNow() {
    timer_.Stop();
    if (file_.empty()) return false;
    if (mayWrite_() && WriteScoreFile(score_, file_)) return true;
    OnModified();
    return false;
}

}  // namespace varnelo
