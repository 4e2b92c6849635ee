#pragma once

#include <windows.h>

#include "score/model/namespace.h"
#include "vesk/graphics/gdiplus_canvas.h"
#include "vesk/window/keys.h"

namespace varnelo {

class Score;
class ScoreEditorView;

/// What a handle made of an input.
enum class HandleResult {
    /// It was used, and the handle stays.
    Keep,
    /// It was of no use to the handle, which stays. A key goes on to the view and the shortcuts, the wheel scrolls.
    Ignored,
    /// The handle has done its work and goes.
    Done,
    /// The handle is cancelled and goes. After a tool, the selection tool takes over.
    End,
    /// The same, and whatever becomes active gets the input.
    EndAndPassOn
};

/// What the mouse and the keys do in a view: a tool, a drag or an editor stacked on the tool, or a radial menu over
/// both. The view's `Mouse` says where the pointer is, and the view holds the capture while the left button is down.
///
/// A handle is never destroyed inside one of its own calls. It changes the score only through the view's actions and
/// previews.
class EditHandle {
public:
    explicit EditHandle(ScoreEditorView& view) : view_(view) {}
    EditHandle(const EditHandle&) = delete;
    EditHandle& operator=(const EditHandle&) = delete;
    virtual ~EditHandle() = default;

    /// It has become active. A tool is begun again after each `Cancel` or `Finish` that it survives.
    virtual void Begin() {}
    /// Gives up what is half done: takes its preview back, forgets every record and has its marks painted over. A tool
    /// gets this too before an edit that it did not make.
    virtual void Cancel() {}
    /// For a change of tool, a save or an undo. An editor keeps what was typed.
    virtual void Finish() { Cancel(); }

    virtual HandleResult OnMouseMove() { return HandleResult::Keep; }
    virtual HandleResult OnMouseLeave() { return HandleResult::Keep; }
    virtual HandleResult OnLeftDown() { return HandleResult::Keep; }
    virtual HandleResult OnLeftUp() { return HandleResult::Keep; }
    /// In the place of the second press.
    virtual HandleResult OnDoubleClick() { return OnLeftDown(); }
    virtual HandleResult OnRightDown() { return HandleResult::Keep; }
    virtual HandleResult OnRightUp() { return HandleResult::End; }
    /// Another window took the mouse while the left button was down.
    virtual HandleResult OnCaptureLost() { return HandleResult::Keep; }
    virtual HandleResult OnWheel(int /*delta*/) { return HandleResult::Ignored; }
    /// An Escape that is ignored ends the handle.
    virtual HandleResult OnKeyDown(KeyCode) { return HandleResult::Ignored; }
    virtual HandleResult OnKeyUp(KeyCode) { return HandleResult::Ignored; }
    virtual HandleResult OnCharacter(wchar_t) { return HandleResult::Ignored; }

    /// The automatic save waits while this is false.
    virtual bool MayBeInterrupted() const { return true; }
    /// Whether text is being typed.
    virtual bool IsEditing() const { return false; }
    /// Null for the arrow.
    virtual HCURSOR Cursor() const { return nullptr; }
    /// Over the score. The canvas starts out in client pixels; the viewport's matrix leads to the scene.
    virtual void Paint(GdiPlusCanvas&) const {}

protected:
    ScoreEditorView& View() const { return view_; }
    Score& GetScore() const;

private:
    ScoreEditorView& view_;
};

}  // namespace varnelo
