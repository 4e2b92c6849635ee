#pragma once

#include <functional>

#include "editor/undo/editor_host.h"
#include "editor/undo/history.h"
#include "score/model/score.h"

namespace varnelo {

class LayoutObject;

/// The user's choices that shape a change of rhythm.
struct EntryOptions {
    /// The bar is spaced anew in the same step.
    bool respace = false;
    /// When off, new notes are never beamed.
    bool autoBeam = true;
};

/// Whether every change of rhythm must leave bars of their nominal length.
bool IsAutoFormatActive(const Score& score);

/// A score with its undo history: the one way in which anything edits a score. It has no window; the score view
/// derives from it. The score and the parts of the host must outlive it.
class ScoreEditor {
public:
    ScoreEditor(Score& score, const EditorHost& host) : score_(score), host_(host) {}
    ScoreEditor(const ScoreEditor&) = delete;
    ScoreEditor& operator=(const ScoreEditor&) = delete;
    virtual ~ScoreEditor() = default;

    Score& GetScore() const { return score_; }
    EditorFrame& Frame() const { return host_.frame; }
    ScoreSound& Sound() const { return host_.sound; }
    EditorNotices& Notices() const { return host_.notices; }
    EditorWindows& Windows() const { return host_.windows; }
    ScoreOutput& Output() const { return host_.output; }
    const UndoHistory& History() const { return history_; }

    /// Whether the score differs from its file. Only the undo history knows: every step done, undone or redone counts
    /// as a change until the next save, and a preview never does.
    bool IsModified() const { return !history_.IsClean(); }
    /// The score is as its file is: it has just been opened or saved, or an edit that it had has been taken back.
    void MarkSaved() { history_.MarkClean(); }
    /// The score differs from any file although no step says so: a recovered copy, a damaged file that was read in
    /// part, or a new score made from a template.
    void MarkModified() { history_.ForgetClean(); }
    bool IsAutoFormatActive() const { return varnelo::IsAutoFormatActive(score_); }
    EntryOptions GetEntryOptions() const { return {host_.frame.FormatsNewNotes(), autoBeam}; }

    /// Does the action, lays the score out and makes it an undo step. False, and no step, when it changed nothing.
    bool ExecuteAction(Action action);
    /// The same for an action whose change has been made already.
    bool RecordAction(Action action);
    /// Does the action and makes it an undo step even when it changed nothing, for a dialog whose every apply is one
    /// step of its own in the history.
    bool ExecuteRecordedAction(Action action);

    /// What is executed until the matching end is one undo step. Prefer `ActionGroup`.
    void BeginActionGroup(std::wstring_view name) { history_.BeginGroup(name); }
    void EndActionGroup() { history_.EndGroup(); }

    bool CanUndo() const { return history_.CanUndo(); }
    bool CanRedo() const { return history_.CanRedo(); }
    bool UndoLastAction();
    bool RedoNextAction();
    /// Undoes and forgets the steps after the one that was `History().CurrentIndex()` earlier.
    void RollBackActions(int toIndex);

    /// Shows what an action would do, in place of the previous preview: for a tool that hovers, for a drag, and for a
    /// dialog that shows its values at once. Every edit, undo and redo takes the preview back first; a save must too.
    /// The action is first done after the previous one has been taken back. Answers whether it changes anything.
    bool ShowPreview(Action action);
    bool HasPreview() const { return preview_ != nullptr; }
    void TakeBackPreview();
    /// Runs something that only reads the score, as the history has it; the preview is shown again afterwards.
    void WithoutPreview(const std::function<void()>& read);
    /// Makes the preview an undo step; false when there is none.
    bool CommitPreview();

    /// Lays out what has changed and shows it.
    void RefreshAfterEdit();

    // What a view does for dialogs and commands.

    virtual void EndActiveTool() {}
    virtual void ClearSelection() {}
    /// Closes the radial menu, clears the selection and stops playback.
    virtual void ResetForDialog() { host_.sound.StopPlayback(); }
    /// The root of the scene that shows the score; null without a view.
    virtual LayoutObject* SceneRoot() const { return nullptr; }

    /// New notes are beamed automatically.
    bool autoBeam = true;

protected:
    /// The score is about to change. Records that leave it stay alive but lose their layout objects.
    virtual void BeforeEdit() {}
    /// The score has been laid out: build the scene, forget what is no longer in the score, and repaint.
    virtual void OnRefresh() {}
    /// A step was done, undone or redone, so the score differs from its file.
    virtual void OnModified() {}

private:
    void PrepareForEdit();
    void PrepareForHistoryMove();
    void UndoPreview();
    void FinishStep(EditAction& step);

    Score& score_;
    EditorHost host_;
    UndoHistory history_;
    Action preview_;
};

/// Makes one undo step of everything that is executed while it lives.
class ActionGroup {
public:
    ActionGroup(ScoreEditor& editor, std::wstring_view name) : editor_(editor) { editor.BeginActionGroup(name); }
    ActionGroup(const ActionGroup&) = delete;
    ActionGroup& operator=(const ActionGroup&) = delete;
    ~ActionGroup() { editor_.EndActionGroup(); }

private:
    ScoreEditor& editor_;
};

}  // namespace varnelo
