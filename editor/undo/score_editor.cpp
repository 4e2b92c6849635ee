#include "editor/undo/score_editor.h"

#include "editor/undo/journal/journal.h"
#include "score/engrave/layout/layout_pass.h"
#include "vesk/core/features.h"

namespace varnelo {
namespace {

/// Lays the score out after an action that has been done, and makes what that alters a part of the action.
Action WithLayout(Action action, Score& score) {
    Action layout = NewAction(action->Name(), score, &Journal::LayOut);
    layout->Do();
    if (!layout->ChangesScore()) return action;
    auto both = std::make_unique<CompoundAction>(action->Name());
    both->Add(std::move(action));
    both->Add(std::move(layout));
    return both;
}

}  // namespace

bool IsAutoFormatActive(const Score& score) {
    return score.autoFormat && IsFeatureOn(Feature::Strictautoformat);
}

bool ScoreEditor::ExecuteAction(Action action) {
    if (!action) return false;
    PrepareForEdit();
    action->Do();
    if (action->ChangesScore()) return RecordAction(std::move(action));
    RefreshAfterEdit();
    return false;
}

bool ScoreEditor::ExecuteRecordedAction(Action action) {
    if (!action) return false;
    PrepareForEdit();
    action->Do();
    return RecordAction(std::move(action));
}

bool ScoreEditor::RecordAction(Action action) {
    if (!action) return false;
    // Playback points at notes, which the steps that are dropped here may hold.
    host_.sound.StopPlayback();
    action = WithLayout(std::move(action), score_);
    EditAction& step = *action;
    history_.Push(std::move(action));
    FinishStep(step);
    return true;
}

bool ScoreEditor::UndoLastAction() {
    if (!CanUndo()) return false;
    PrepareForHistoryMove();
    FinishStep(history_.Undo());
    return true;
}

bool ScoreEditor::RedoNextAction() {
    if (!CanRedo()) return false;
    PrepareForHistoryMove();
    // Ending the tool may have committed an edit, which leaves nothing to redo.
    if (!CanRedo()) return false;
    FinishStep(history_.Redo());
    return true;
}

void ScoreEditor::RollBackActions(int toIndex) {
    bool undone = false;
    while (history_.CurrentIndex() > toIndex && UndoLastAction()) undone = true;
    if (!undone) return;
    history_.DropRedoSteps();
    host_.frame.UpdateEditCommands();
}

bool ScoreEditor::ShowPreview(Action action) {
    BeforeEdit();
    UndoPreview();
    if (action) {
        action->Do();
        if (action->ChangesScore()) preview_ = WithLayout(std::move(action), score_);
    }
    RefreshAfterEdit();
    return HasPreview();
}

void ScoreEditor::TakeBackPreview() {
    if (HasPreview()) ShowPreview(nullptr);
}

void ScoreEditor::WithoutPreview(const std::function<void()>& read) {
    if (!preview_) return read();
    // No `BeforeEdit`: it would cancel the tool whose preview this is, and the score ends up as it was.
    preview_->Undo();
    RelayoutIfDirty(score_);
    read();
    preview_->Do();
    RefreshAfterEdit();
}

bool ScoreEditor::CommitPreview() {
    return RecordAction(std::move(preview_));
}

void ScoreEditor::UndoPreview() {
    if (!preview_) return;
    preview_->Undo();
    preview_.reset();
    // The next action must find the systems as they were.
    RelayoutIfDirty(score_);
}

void ScoreEditor::RefreshAfterEdit() {
    RelayoutIfDirty(score_);
    OnRefresh();
}

void ScoreEditor::PrepareForEdit() {
    BeforeEdit();
    UndoPreview();
}

void ScoreEditor::PrepareForHistoryMove() {
    EndActiveTool();
    ClearSelection();
    host_.sound.StopPlayback();
    TakeBackPreview();
    BeforeEdit();
}

void ScoreEditor::FinishStep(EditAction& step) {
    // Every step counts as a change: one that joins the open group, and an undo or redo that comes back to where the
    // score was saved, too.
    if (history_.IsClean()) history_.ForgetClean();
    RefreshAfterEdit();
    step.AfterApply(host_.frame);
    OnModified();
    host_.frame.OnScoreEdited();
}

}  // namespace varnelo
