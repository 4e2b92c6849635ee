#pragma once

#include <chrono>
#include <functional>

#include "editor/undo/score_editor.h"
#include "vesk/window/timer.h"

namespace varnelo {

/// Keeps a recovery copy of a score, written a while after the first change that it does not have yet.
class AutoSave {
public:
    /// `mayWrite` is false while the score holds something half done. A preview is left out of the copy.
    AutoSave(ScoreEditor& editor, std::function<bool()> mayWrite);

    /// Empty for a score without a recovery copy.
    const WideString& File() const { return file_; }
    /// A copy that exists moves to the new place.
    void SetAutoSaveFile(WideString path);
    /// Also calls off a write that is due.
    void RemoveFile();
    void OnModified();
    /// Does not wait for anything to be completed. False when the file cannot be written.
    [[nodiscard]] bool WriteNow();

    std::chrono::milliseconds delay{5000};

private:
    void WriteWhenDue();

    ScoreEditor& editor_;
    std::function<bool()> mayWrite_;
    WideString file_;
    Timer timer_;
};

}  // namespace varnelo
