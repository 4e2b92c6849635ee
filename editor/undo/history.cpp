/*
 * Keeps done and undone steps in one vector split at `doneCount_`, so undo and redo move that
 * border by one and run the step it passes, while a new step first drops those beyond it.
 */
#include "editor/undo/history.h"

namespace varnelo {

void UndoHistory::Push(Action action) {
    if (!IsGroupOpen()) {
        Append(std::move(action));
        return;
    }
    if (!group_) {
        auto group = std::make_unique<CompoundAction>(groupName_);
        group_ = group.get();
        Append(std::move(group));
    }
    group_->Add(std::move(action));
}

void UndoHistory::Append(Action step) {
    DropRedoSteps();
    steps_.push_back(std::move(step));
    ++doneCount_;
}

EditAction& UndoHistory::Undo() {
    // With three steps done this undoes `steps_[2]`, and `Redo` then finds the same step at the
    // lowered count.
    EditAction& step = *steps_[--doneCount_];
    step.Undo();
    return step;
}

EditAction& UndoHistory::Redo() {
    EditAction& step = *steps_[doneCount_++];
    step.Do();
    return step;
}

void UndoHistory::Clear() {
    KeepSteps(0);
    doneCount_ = 0;
    group_ = nullptr;
}

void UndoHistory::KeepSteps(int count) {
    // Newest first: a later step may point at what an earlier one holds.
    while (Count() > count) steps_.pop_back();
}

void UndoHistory::BeginGroup(std::wstring_view name) {
    if (nestingLevel_++ == 0) groupName_ = name;
}

void UndoHistory::EndGroup() {
    // A surplus call is ignored, and an inner group leaves the compound open.
    if (nestingLevel_ > 0 && --nestingLevel_ == 0) group_ = nullptr;
}

}  // namespace varnelo
