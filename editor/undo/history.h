#pragma once

#include <optional>

#include "editor/undo/edit_action.h"

namespace varnelo {

/// The steps that were done to a score, followed by those that were undone and can be done again.
class UndoHistory {
public:
    UndoHistory() = default;
    UndoHistory(const UndoHistory&) = delete;
    UndoHistory& operator=(const UndoHistory&) = delete;
    ~UndoHistory() { Clear(); }

    int Count() const { return static_cast<int>(steps_.size()); }
    /// Of the step that would be undone; -1 when there is none.
    int CurrentIndex() const { return doneCount_ - 1; }
    const EditAction& Step(int index) const { return *steps_[index]; }

    // Neither is possible while a group is open.
    bool CanUndo() const { return !IsGroupOpen() && doneCount_ > 0; }
    bool CanRedo() const { return !IsGroupOpen() && doneCount_ < Count(); }

    /// Takes an action that has been done. It joins the open group or becomes a step; either way nothing can be redone.
    void Push(Action action);
    // Each answers the step; call only when it is possible.
    EditAction& Undo();
    EditAction& Redo();
    void DropRedoSteps() { KeepSteps(doneCount_); }
    void Clear();

    /// The score equals its file as the steps done so far leave it.
    void MarkClean() { cleanCount_ = doneCount_; }
    /// No step leaves the score as its file is.
    void ForgetClean() { cleanCount_.reset(); }
    bool IsClean() const { return cleanCount_ == doneCount_; }

    /// Groups nest, and the outermost one gives the step its name. A group that stays empty leaves no trace.
    void BeginGroup(std::wstring_view name);
    void EndGroup();
    bool IsGroupOpen() const { return nestingLevel_ > 0; }

private:
    void KeepSteps(int count);
    void Append(Action step);

    std::vector<Action> steps_;
    int doneCount_ = 0;
    /// Of the steps done when the score was as its file is.
    std::optional<int> cleanCount_ = 0;
    int nestingLevel_ = 0;
    WideString groupName_;
    CompoundAction* group_ = nullptr;  // The newest step, once the open group has an action.
};

}  // namespace varnelo
